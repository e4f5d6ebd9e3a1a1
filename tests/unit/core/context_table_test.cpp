// The context table: handles that are values, not addresses; one context at
// a time under the classic policy, several under the standard one; records
// given back once nothing holds them.
#include "core/context_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/profile_policy.h"

namespace {

LOGCONTEXTA Record(UINT msgBase) {
    LOGCONTEXTA r{};
    r.lcMsgBase = msgBase;
    return r;
}

TEST(ContextTable, HandlesAreNeitherNullNorSmallNorReused) {
    CContextTable table;
    std::set<HCTX> seen;
    for (int i = 0; i < 100; ++i) {
        ContextRef c = table.Open(StandardPolicy(), nullptr, Record(0), true);
        ASSERT_TRUE(c);
        EXPECT_GE(reinterpret_cast<std::uintptr_t>(c->Handle()), 0x10000u);
        EXPECT_TRUE(seen.insert(c->Handle()).second) << "reused";
        EXPECT_EQ(table.Find(c->Handle()), c);
        EXPECT_TRUE(table.Close(c));
        EXPECT_EQ(table.Find(c->Handle()), nullptr);
    }
    for (std::uintptr_t bogus : {0x0u, 0x1u, 0x1234u, 0xFFFFu})
        EXPECT_EQ(table.Find(reinterpret_cast<HCTX>(bogus)), nullptr);
}

TEST(ContextTable, StandardContextsStackOnTopUpToTheCapacity) {
    CContextTable table;
    std::vector<ContextRef> open;
    for (std::size_t i = 0; i < CContextTable::kCapacity; ++i) {
        open.push_back(table.Open(StandardPolicy(), nullptr, Record(static_cast<UINT>(i)), false));
        ASSERT_TRUE(open.back());
    }
    EXPECT_EQ(table.Open(StandardPolicy(), nullptr, Record(99), false), nullptr);
    EXPECT_EQ(table.OpenCount(), CContextTable::kCapacity);
    const std::vector<ContextRef> order = table.InOverlapOrder();
    EXPECT_EQ(order.front(), open.back());  // the newest is on top
    EXPECT_EQ(order.back(), open.front());
    EXPECT_FALSE(table.AnyEnabled());
    EXPECT_EQ(table.StrokeTarget(0, 0, 4075, 2415), nullptr);
    EXPECT_TRUE(table.SetEnabled(open[3], true));
    EXPECT_FALSE(table.SetEnabled(open[3], true));  // no change
    EXPECT_EQ(table.StrokeTarget(0, 0, 4075, 2415), open[3]);
    EXPECT_EQ(table.InOverlapOrder().front(), open[3]);  // enabled anew: on top
    EXPECT_EQ(table.Current(), nullptr);                 // no one-at-a-time context
    EXPECT_TRUE(table.Close(open[0]));
    EXPECT_TRUE(table.Open(StandardPolicy(), nullptr, Record(0), false));
}

TEST(ContextTable, AClassicOpenSupersedesTheOpenOneAndCloseKeepsItCurrent) {
    CContextTable table;
    ContextRef first = table.Open(ClassicPolicy(), nullptr, Record(1), true);
    std::weak_ptr<CContext> watch = first;
    const HCTX h1 = first->Handle();
    ContextRef second = table.Open(ClassicPolicy(), nullptr, Record(2), true);
    EXPECT_EQ(table.OpenCount(), 1u);
    EXPECT_EQ(table.Find(h1), nullptr);
    EXPECT_EQ(table.Current(), second);
    ContextView view;
    ASSERT_TRUE(table.View(first, &view));
    EXPECT_FALSE(view.open);
    first.reset();
    EXPECT_TRUE(watch.expired());  // given back as soon as nothing holds it

    // Closed, it stays the one the one-at-a-time calls act on; only one
    // closer sees the close.
    EXPECT_TRUE(table.Close(second));
    EXPECT_FALSE(table.Close(second));
    EXPECT_EQ(table.Current(), second);
    EXPECT_EQ(table.Find(second->Handle()), nullptr);
    ASSERT_TRUE(table.View(table.Current(), &view));
    EXPECT_EQ(view.record.lcMsgBase, 2u);
}

TEST(ContextTable, ViewAndSetRecordShowTheState) {
    CContextTable table;
    ContextRef c = table.Open(StandardPolicy(), nullptr, Record(7), false);
    ContextView view;
    ASSERT_TRUE(table.View(c, &view));
    EXPECT_EQ(view.handle, c->Handle());
    EXPECT_EQ(view.policy, &StandardPolicy());
    EXPECT_EQ(view.status, CXS_DISABLED | CXS_ONTOP);
    EXPECT_TRUE(table.SetRecord(c, Record(9)));
    table.SetEnabled(c, true);
    ASSERT_TRUE(table.View(c, &view));
    EXPECT_EQ(view.record.lcMsgBase, 9u);
    EXPECT_EQ(view.status, CXS_ONTOP);
    table.Close(c);
    EXPECT_FALSE(table.SetRecord(c, Record(1)));
    EXPECT_FALSE(table.View(nullptr, &view));
}

UINT StatusOf(CContextTable& table, const ContextRef& c) {
    ContextView view;
    table.View(c, &view);
    return view.status;
}

// The top context is on top, an enabled one below it obscured; each change
// of order names the others whose status it changed.
TEST(ContextTable, OverlapOrderSetsTheStatusAndNamesWhatChanged) {
    CContextTable table;
    ContextRef a = table.Open(StandardPolicy(), nullptr, Record(1), true);
    OverlapChanges changes;
    ContextRef b = table.Open(StandardPolicy(), nullptr, Record(2), true, &changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].context, a);
    EXPECT_EQ(changes[0].status, CXS_OBSCURED);
    EXPECT_EQ(StatusOf(table, b), CXS_ONTOP);

    changes.clear();
    ASSERT_TRUE(table.Overlap(a, true, &changes));
    EXPECT_EQ(StatusOf(table, a), CXS_ONTOP);
    EXPECT_EQ(StatusOf(table, b), CXS_OBSCURED);
    ASSERT_EQ(changes.size(), 2u);

    // To the bottom, then disabled: below the top a disabled context is
    // only disabled.
    changes.clear();
    ASSERT_TRUE(table.Overlap(a, false, &changes));
    EXPECT_EQ(table.InOverlapOrder().back(), a);
    changes.clear();
    table.SetEnabled(a, false, &changes);
    EXPECT_EQ(StatusOf(table, a), CXS_DISABLED);
    EXPECT_EQ(changes.size(), 0u);  // a's own change is its update, not an overlap

    // The top one closes: the next is on top now.
    changes.clear();
    ASSERT_TRUE(table.Close(b, &changes));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].context, a);
    EXPECT_EQ(changes[0].status, CXS_DISABLED | CXS_ONTOP);
    EXPECT_FALSE(table.Overlap(b, true));
}

// Once the order across every process is given for a context, its status
// follows that order, not this process's: a local raise changes nothing of
// it, and only a given change is reported.
TEST(ContextTable, SharedOverlapReplacesTheLocalOrder) {
    CContextTable table;
    ContextRef a = table.Open(StandardPolicy(), nullptr, Record(1), true);
    ContextRef b = table.Open(StandardPolicy(), nullptr, Record(2), true);
    ASSERT_EQ(StatusOf(table, b), CXS_ONTOP);
    OverlapChange change;
    // Another process's context is on top of both.
    ASSERT_TRUE(table.SetSharedOverlap(b->Handle(), CXS_OBSCURED, &change));
    EXPECT_EQ(change.context, b);
    EXPECT_EQ(change.status, CXS_OBSCURED);
    EXPECT_FALSE(table.SetSharedOverlap(a->Handle(), CXS_OBSCURED, &change));  // as it was
    EXPECT_EQ(StatusOf(table, b), CXS_OBSCURED);

    OverlapChanges changes;
    ASSERT_TRUE(table.Overlap(a, true, &changes));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(StatusOf(table, a), CXS_OBSCURED);
    // Bits other than the overlap ones are not taken; disabled stays local.
    ASSERT_TRUE(table.SetSharedOverlap(a->Handle(), CXS_ONTOP | CXS_DISABLED, &change));
    EXPECT_EQ(change.status, CXS_ONTOP);
    table.SetEnabled(a, false);
    EXPECT_EQ(StatusOf(table, a), CXS_DISABLED | CXS_ONTOP);
    // A handle that is not open takes nothing.
    ASSERT_TRUE(table.Close(b));
    EXPECT_FALSE(table.SetSharedOverlap(b->Handle(), CXS_ONTOP, &change));
}

// A stroke goes to the topmost enabled context whose input area holds the
// pen-down point; a classic context takes the whole pad.
TEST(ContextTable, StrokeTargetFollowsInputAreasAndOrder) {
    CContextTable table;
    LOGCONTEXTA left = Record(1), right = Record(2);
    left.lcInExtX = 2000;
    left.lcInExtY = 2415;
    right.lcInOrgX = 2000;
    right.lcInExtX = 2075;
    right.lcInExtY = 2415;
    ContextRef l = table.Open(StandardPolicy(), nullptr, left, true);
    ContextRef r = table.Open(StandardPolicy(), nullptr, right, true);
    // Device X -1000 is pad X 1037: the left half.
    EXPECT_EQ(table.StrokeTarget(-1000, 0, 4075, 2415), l);
    EXPECT_EQ(table.StrokeTarget(1000, 0, 4075, 2415), r);
    table.SetEnabled(l, false);
    EXPECT_EQ(table.StrokeTarget(-1000, 0, 4075, 2415), nullptr);
    ContextRef c = table.Open(ClassicPolicy(), nullptr, left, true);
    EXPECT_EQ(table.StrokeTarget(1000, 0, 4075, 2415), c);  // on top, whole pad
}

// Opens, closes and looks-up from several threads: every context is closed
// once, and each is given back when its last holder lets go.
TEST(ContextTable, SeveralThreadsOpenFindAndClose) {
    CContextTable table;
    std::vector<std::weak_ptr<CContext>> watched[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&table, &watched, t] {
            for (int i = 0; i < 2000; ++i) {
                ContextRef c = table.Open(StandardPolicy(), nullptr, Record(0), i % 2 == 0);
                if (!c) continue;
                watched[t].push_back(c);
                ContextRef found = table.Find(c->Handle());
                table.StrokeTarget(0, 0, 4075, 2415);
                EXPECT_TRUE(table.Close(c));
                EXPECT_FALSE(table.Close(found));
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(table.OpenCount(), 0u);
    for (const auto& list : watched)
        for (const auto& w : list) EXPECT_TRUE(w.expired());
}

}  // namespace
