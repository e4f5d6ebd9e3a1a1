// The dispatcher sends a stroke whole to the context the source routed it
// to while that one is open and enabled; otherwise, and for a source that
// routes nothing, to the topmost enabled context that holds the point.
#include "core/point_dispatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/profile_policy.h"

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

}  // namespace
