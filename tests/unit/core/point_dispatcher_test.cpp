// The dispatcher sends a stroke whole to the context the source routed it
// to while that one is open and enabled; otherwise, and for a source that
// routes nothing, to the topmost enabled context that holds the point.
#include "core/point_dispatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "core/profile_policy.h"
#include "support/recording_pointer.h"

namespace {

LOGCONTEXTA WholePad() {
    LOGCONTEXTA r{};
    r.lcMsgBase = WT_DEFBASE;
    r.lcPktData = r.lcMoveMask = PK_X | PK_Y;
    return r;  // an input extent of 0 takes the whole axis
}

void Stroke(CPointDispatcher& dispatcher, std::uint64_t routedTo) {
    const EStrokePoint where[] = {EStrokePoint::kStrokeStart, EStrokePoint::kStrokeMove,
                                  EStrokePoint::kStrokeEnd};
    int x = 100;
    for (EStrokePoint w : where) {
        if (routedTo != 0) dispatcher.OnRoutedTo(routedTo);
        dispatcher.OnPoint(
            std::make_unique<CLine>(x++, 200, w == EStrokePoint::kStrokeEnd ? 0 : 50), w);
    }
}

std::uint64_t ValueOf(const ContextRef& c) { return reinterpret_cast<std::uintptr_t>(c->Handle()); }

TEST(PointDispatcher, TheSourcesRoutingWinsWhileTheContextCanTakeIt) {
    CContextTable table;
    DriverState settings;
    CPointDispatcher dispatcher(table, settings);
    ContextRef below = table.Open(StandardPolicy(), nullptr, WholePad(), true);
    ContextRef top = table.Open(StandardPolicy(), nullptr, WholePad(), true);
    ContextRef closed = table.Open(StandardPolicy(), nullptr, WholePad(), true);
    ASSERT_TRUE(below && top && closed);
    ASSERT_TRUE(table.Close(closed));
    ASSERT_TRUE(table.Overlap(top, true));

    struct Case {
        const char* name;
        std::uint64_t routedTo;
        bool belowEnabled;
        const ContextRef* gets;
    };
    const Case cases[] = {
        {"routed below", ValueOf(below), true, &below},
        {"nothing routed", 0, true, &top},
        {"routed to a closed one", ValueOf(closed), true, &top},
        {"routed to a disabled one", ValueOf(below), false, &top},
        {"routed to no context at all", 0x1234, true, &top},
    };
    for (const Case& c : cases) {
        table.SetEnabled(below, c.belowEnabled);
        table.Overlap(top, true);
        below->Queue().Flush();
        top->Queue().Flush();
        Stroke(dispatcher, c.routedTo);
        const ContextRef& other = c.gets == &below ? top : below;
        EXPECT_EQ((*c.gets)->Queue().Count(), 3) << c.name;
        EXPECT_EQ(other->Queue().Count(), 0) << c.name;
    }
}

// In-process, a system context's stroke moves the cursor through its lcSys*
// fields and holds the left button; a classic one, a non-system one and a
// stroke the pad service routed (the service moves it) leave it alone.
TEST(PointDispatcher, ASystemContextsStrokeMovesTheCursorInProcess) {
    LOGCONTEXTA system = WholePad();
    system.lcOptions = CXO_SYSTEM;
    system.lcInExtX = system.lcSysExtX = 4075;
    system.lcInExtY = 2415;
    system.lcSysExtX = 4075;
    system.lcSysExtY = 2415;  // one pixel a line
    struct Case {
        const char* name;
        const CProfilePolicy& policy;
        UINT options;
        bool routed;
        bool moves;
    };
    const Case cases[] = {
        {"standard system context", StandardPolicy(), CXO_SYSTEM, false, true},
        {"classic system context", ClassicPolicy(), CXO_SYSTEM, false, false},
        {"standard, not a system context", StandardPolicy(), 0, false, false},
        {"routed by the service", StandardPolicy(), CXO_SYSTEM, true, false},
    };
    for (const Case& c : cases) {
        CRecordingPointer pointer;
        CContextTable table;
        DriverState settings;
        CPointDispatcher dispatcher(table, settings);
        LOGCONTEXTA record = system;
        record.lcOptions = c.options;
        ContextRef context = table.Open(c.policy, nullptr, record, true);
        ASSERT_TRUE(context) << c.name;
        Stroke(dispatcher, c.routed ? ValueOf(context) : 0);
        EXPECT_EQ(context->Queue().Count(), 3) << c.name;  // the packets as ever
        if (!c.moves) {
            EXPECT_TRUE(pointer.m_calls.empty()) << c.name;
            continue;
        }
        // Move and press at the start, a move a point, release at the end.
        ASSERT_EQ(pointer.m_calls.size(), 5u) << c.name;
        EXPECT_EQ(pointer.m_calls[0].x, 100 + 4075 / 2);  // the pad's lines from its corner
        EXPECT_EQ(pointer.m_calls[0].y, 200 + 2415 / 2);
        EXPECT_EQ(pointer.m_calls[1].bits, platform::kMouseLeftDown);
        EXPECT_EQ(pointer.m_calls[2].x, 101 + 4075 / 2);
        EXPECT_EQ(pointer.m_calls[3].x, 102 + 4075 / 2);
        EXPECT_EQ(pointer.m_calls[4].bits, platform::kMouseLeftUp);
    }
}

// lcMoveMask: a stroke's moves make packets only when they change a field
// of the mask that the packet holds; its first and last points always do.
TEST(PointDispatcher, OnlyMovesOfTheMaskedFieldsMakePackets) {
    struct P {
        LONG x, y;
        std::uint16_t w;
        bool operator==(const P&) const = default;
    };
    // The start, a move that changes nothing, then X, Y and the pressure
    // one at a time, nothing again, and the lift.
    const P stroke[] = {{0, 0, 50}, {0, 0, 50}, {1, 0, 50}, {1, 2, 50},
                        {1, 2, 60}, {1, 2, 60}, {1, 2, 0}};
    const auto points = [&](std::initializer_list<int> at) {
        std::vector<P> out;
        for (int i : at) out.push_back(stroke[i]);
        return out;
    };
    constexpr WTPKT kMoving = PK_X | PK_Y | PK_NORMAL_PRESSURE;
    constexpr WTPKT kNeverMoves = PK_TIME | PK_BUTTONS | PK_SERIAL_NUMBER;
    const struct {
        const char* name;
        const CProfilePolicy& policy;
        WTPKT pktData, moveMask;
        std::vector<P> queued;
    } cases[] = {
        {"every moving field", StandardPolicy(), kMoving, kMoving, points({0, 2, 3, 4, 6})},
        {"a mask of 0: the tip down and up", StandardPolicy(), kMoving, 0, points({0, 6})},
        {"X", StandardPolicy(), kMoving, PK_X, points({0, 2, 6})},
        {"Y", StandardPolicy(), kMoving, PK_Y, points({0, 3, 6})},
        {"pressure", StandardPolicy(), kMoving, PK_NORMAL_PRESSURE, points({0, 4, 6})},
        {"time, buttons and serial make no moves", StandardPolicy(), kMoving | kNeverMoves,
         kNeverMoves, points({0, 6})},
        {"a field not in the packet makes none", StandardPolicy(), PK_Y | PK_NORMAL_PRESSURE,
         kMoving, points({0, 3, 4, 6})},
        {"classic: every point", ClassicPolicy(), kMoving, 0, points({0, 1, 2, 3, 4, 5, 6})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CContextTable table;
        DriverState settings;
        CPointDispatcher dispatcher(table, settings);
        LOGCONTEXTA record = WholePad();
        record.lcPktData = c.pktData;
        record.lcMoveMask = c.moveMask;
        ContextRef context = table.Open(c.policy, nullptr, record, true);
        ASSERT_TRUE(context);
        const std::size_t last = std::size(stroke) - 1;
        DWORD time = 10;
        for (std::size_t i = 0; i <= last; ++i) {
            auto point = std::make_unique<CLine>(stroke[i].x, stroke[i].y, stroke[i].w);
            point->m_time = time += 3;  // every point has a time of its own
            dispatcher.OnPoint(std::move(point), i == 0      ? EStrokePoint::kStrokeStart
                                                 : i == last ? EStrokePoint::kStrokeEnd
                                                             : EStrokePoint::kStrokeMove);
        }
        std::vector<P> queued;
        while (context->Queue().ConsumeHead([&](const CLine& l) {
            queued.push_back({l.m_x, l.m_y, l.m_width});
        })) {
        }
        EXPECT_EQ(queued, c.queued);
    }
}

}  // namespace
