// The dispatcher sends a stroke whole to the context the source routed it
// to while that one is open and enabled; otherwise, and for a source that
// routes nothing, to the topmost enabled context that holds the point.
#include "core/point_dispatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/classic_policy.h"
#include "core/profile_policy.h"
#include "support/recording_pointer.h"

namespace {

LOGCONTEXTA WholePad() {
    LOGCONTEXTA r{};
    r.lcMsgBase = WT_DEFBASE;
    return r;  // an input extent of 0 takes the whole axis
}

void Stroke(CPointDispatcher& dispatcher, std::uint64_t routedTo) {
    const EStrokePoint where[] = {EStrokePoint::kStrokeStart, EStrokePoint::kStrokeMove,
                                  EStrokePoint::kStrokeEnd};
    for (EStrokePoint w : where) {
        if (routedTo != 0) dispatcher.OnRoutedTo(routedTo);
        dispatcher.OnPoint(
            std::make_unique<CLine>(100, 200, w == EStrokePoint::kStrokeEnd ? 0 : 50), w);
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
        // Move and press at the start, the end's position unchanged, release.
        ASSERT_EQ(pointer.m_calls.size(), 3u) << c.name;
        EXPECT_EQ(pointer.m_calls[0].x, 100 + 4075 / 2);  // the pad's lines from its corner
        EXPECT_EQ(pointer.m_calls[0].y, 200 + 2415 / 2);
        EXPECT_EQ(pointer.m_calls[1].bits, platform::kMouseLeftDown);
        EXPECT_EQ(pointer.m_calls[2].bits, platform::kMouseLeftUp);
    }
}

}  // namespace
