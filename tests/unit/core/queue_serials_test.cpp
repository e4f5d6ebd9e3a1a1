// The queue's serial numbers and the ways to reach points by them: taking
// through a serial, peeking, ranges (also across the wrap of the counter),
// the oldest and newest serial, and the bound with its overflow flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/line_list.h"
#include "unit/core/counted_line.h"

namespace {

// The queue asks a function like this whether its size limits it. With Always, a queue of size 3
// refuses the fourth point; with Never, it goes on accepting past kMaxSize.
bool Always() { return true; }
bool Never() { return false; }

using Serials = std::vector<std::uint32_t>;

class QueueSerialsTest : public ::testing::Test {
protected:
    // The count of deleted points is static and outlives a test, so without this reset the totals
    // expected below would include points from earlier tests.
    void SetUp() override { CCountedLine::s_deleted = 0; }

    // Appends n points; their serials.
    static Serials Fill(CPacketQueue& q, int n) {
        // EXPECT is used here because the fatal ASSERT macros need a function returning void. The
        // queue owns each point passed to Append, so nothing is deleted here, even when an append
        // fails.
        Serials out;
        for (int i = 0; i < n; ++i) {
            std::uint32_t serial = 0;
            EXPECT_TRUE(q.Append(new CCountedLine(i, i), &serial));
            out.push_back(serial);
        }
        return out;
    }
    // The serials queued, oldest first (the queue is left as it was).
    static Serials Queued(const CPacketQueue& q) {
        Serials out;
        // The count asked for is twice kMaxSize, so the few points these tests queue are well
        // within it. Peeking deletes nothing and leaves s_deleted as it was.
        q.PeekHead(CPacketQueue::kMaxSize * 2, [&](const CLine& p) { out.push_back(p.m_serial); });
        return out;
    }
};

TEST_F(QueueSerialsTest, EachAppendedPointTakesTheNextSerialAndDroppedOnesTakeNone) {
    CPacketQueue q(&Always);
    ASSERT_TRUE(q.SetSize(3));
    EXPECT_EQ(Fill(q, 3), (Serials{1, 2, 3}));
    // A full queue drops the point: no serial, the overflow is noted once.
    std::uint32_t serial = 77;
    // A refused point is still deleted by the queue, so the caller must not touch it after Append.
    // The two refusals here account for the two deletions checked below.
    EXPECT_FALSE(q.Append(new CCountedLine(0, 0), &serial));
    EXPECT_FALSE(q.Append(new CCountedLine(0, 0), nullptr));
    // The output serial keeps its old 77 on refusal, so a caller must look at the result before
    // using it.
    EXPECT_EQ(serial, 77u);
    EXPECT_EQ(CCountedLine::s_deleted, 2);
    EXPECT_TRUE(q.Overflowed());
    EXPECT_TRUE(q.Overflowed());  // looking leaves the flag
    // TakeOverflow returns the flag and clears it. Two points were refused, yet a second call
    // finds nothing, as the flag does not count.
    EXPECT_TRUE(q.TakeOverflow());
    EXPECT_FALSE(q.TakeOverflow());
    // Taking, flushing and a new size leave the counter where it was.
    ASSERT_TRUE(q.ConsumeHead([](const CLine&) {}));
    // Serial 4 follows 3 directly, although two points were refused in between.
    EXPECT_EQ(Fill(q, 1), (Serials{4}));
    q.Flush();
    EXPECT_EQ(Fill(q, 2), (Serials{5, 6}));
    ASSERT_TRUE(q.SetSize(10));
    // A size that is accepted empties the queue: points 5 and 6 are gone. A refused size leaves
    // the points in place.
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(Fill(q, 1), (Serials{7}));
    // Every appended point carries its serial in the queue.
    EXPECT_EQ(Queued(q), (Serials{7}));
}

TEST_F(QueueSerialsTest, AnUnboundedQueueNumbersEveryPoint) {
    CPacketQueue q(&Never);
    const Serials got = Fill(q, CPacketQueue::kMaxSize + 10);
    // Serials start at 1, so the point at index 0 has serial 1.
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i + 1);
    EXPECT_FALSE(q.Overflowed());
}

TEST_F(QueueSerialsTest, SizesOutOfRangeAreRefusedAndChangeNothing) {
    CPacketQueue q(&Always);
    EXPECT_EQ(q.Size(), CPacketQueue::kDefaultSize);
    Fill(q, 2);
    // The accepted range runs from 1 to kMaxSize; 0 and kMaxSize + 1 lie just outside it.
    for (int n : {0, -1, CPacketQueue::kMaxSize + 1}) EXPECT_FALSE(q.SetSize(n)) << n;
    EXPECT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Size(), CPacketQueue::kDefaultSize);
    EXPECT_TRUE(q.SetSize(CPacketQueue::kMaxSize));
    EXPECT_EQ(q.Size(), CPacketQueue::kMaxSize);
}

TEST_F(QueueSerialsTest, ConsumeThroughTakesThatSerialAndDropsTheOlderOnes) {
    CPacketQueue q(&Never);
    Fill(q, 5);
    Serials seen;
    auto note = [&](const CLine& p) { seen.push_back(p.m_serial); };
    // Points 1 and 2 are deleted without reaching the callback, then 3 is handed over and deleted,
    // which makes three deletions but one call.
    ASSERT_TRUE(q.ConsumeThrough(3, note));
    EXPECT_EQ(seen, (Serials{3}));  // only the asked one is handed over
    EXPECT_EQ(Queued(q), (Serials{4, 5}));
    EXPECT_EQ(CCountedLine::s_deleted, 3);
    // Gone, never given, and 0: nothing changes.
    for (std::uint32_t s : {3u, 1u, 6u, 0u, 0xFFFFFFFFu}) {
        // The serial must be found before anything is dropped. For 6, which has not been given
        // yet, dropping older points first would lose 4 and 5 and still fail.
        EXPECT_FALSE(q.ConsumeThrough(s, note)) << s;
        EXPECT_EQ(Queued(q), (Serials{4, 5})) << s;
    }
    EXPECT_EQ(seen.size(), 1u);
    ASSERT_TRUE(q.ConsumeThrough(5, note));
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(CCountedLine::s_deleted, 5);
    EXPECT_FALSE(q.ConsumeThrough(5, note));
}

TEST_F(QueueSerialsTest, PeekHeadLeavesEveryPointQueued) {
    CPacketQueue q(&Never);
    Fill(q, 4);
    Serials seen;
    // The result is the number of points handed over, the smaller of the request and the count: 10
    // asked of 4 gives 4. Zero and negative requests give 0.
    EXPECT_EQ(q.PeekHead(2, [&](const CLine& p) { seen.push_back(p.m_serial); }), 2);
    EXPECT_EQ(seen, (Serials{1, 2}));
    EXPECT_EQ(q.PeekHead(10, [](const CLine&) {}), 4);
    EXPECT_EQ(q.PeekHead(0, [](const CLine&) {}), 0);
    EXPECT_EQ(q.PeekHead(-3, [](const CLine&) {}), 0);
    EXPECT_EQ(Queued(q), (Serials{1, 2, 3, 4}));
    EXPECT_EQ(CCountedLine::s_deleted, 0);
}

TEST_F(QueueSerialsTest, RangesHoldTheSerialsFromFirstToLastBothIncluded) {
    const struct {
        std::uint32_t first, last;
        int max;
        // The number of queued points in the range, whatever max allows. For 2..5 with max 2 it is
        // 4, while just 2 and 3 are handed over.
        int found;
        Serials handed;
    } cases[] = {
        {1, 6, 10, 6, {1, 2, 3, 4, 5, 6}},
        {2, 4, 10, 3, {2, 3, 4}},
        {3, 3, 10, 1, {3}},
        {2, 5, 2, 4, {2, 3}},      // at most max, the oldest
        {2, 5, 0, 4, {}},          // counted only
        {0, 3, 10, 3, {1, 2, 3}},  // sticks out before the head
        {5, 90, 10, 2, {5, 6}},    // and after the tail
        {0xFFFFFFF0u, 2, 10, 2, {1, 2}},
        {2, 0x80000001u, 10, 5, {2, 3, 4, 5, 6}},  // the widest range from 2
        {4, 2, 10, 0, {}},                         // first after last
        {7, 9, 10, 0, {}},
        {0xFFFFFF00u, 0, 10, 0, {}},
    };
    // Order follows the wrapping distance from first to last. From 0xFFFFFFF0 to 2 it is 18, a
    // valid range across the wrap; from 2 to 0x80000001 it is 0x7FFFFFFF, the largest positive
    // signed distance; from 4 to 2 it is negative, so the range is empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " max " << c.max);
        // Looking and taking must report the same points. A fresh queue for both keeps the taking
        // pass from changing the input of the other.
        for (bool take : {false, true}) {
            CPacketQueue q(&Never);
            Fill(q, 6);
            Serials handed;
            EXPECT_EQ(q.VisitRange(c.first, c.last, c.max, take,
                                   [&](const CLine& p) { handed.push_back(p.m_serial); }),
                      c.found);
            EXPECT_EQ(handed, c.handed);
            // Only what was handed over is taken, from wherever it was.
            Serials left;
            // With max 2 on 2..5, taking removes 2 and 3 but leaves 4 and 5, although they were
            // counted as found.
            for (std::uint32_t s = 1; s <= 6; ++s)
                if (!take || std::find(handed.begin(), handed.end(), s) == handed.end())
                    left.push_back(s);
            EXPECT_EQ(Queued(q), left) << "take " << take;
        }
    }
}

TEST_F(QueueSerialsTest, ATakenMiddleLeavesAGapThatTheOtherCallsStepOver) {
    CPacketQueue q(&Never);
    Fill(q, 6);
    ASSERT_EQ(q.VisitRange(3, 4, 10, true, [](const CLine&) {}), 2);
    EXPECT_EQ(Queued(q), (Serials{1, 2, 5, 6}));
    EXPECT_EQ(q.VisitRange(2, 5, 10, false, [](const CLine&) {}), 2);
    // Serial 4 lies between the oldest and newest but is gone, so the call fails and must not drop
    // 1 and 2. The oldest serial below, still 1, confirms that.
    EXPECT_FALSE(q.ConsumeThrough(4, [](const CLine&) {}));
    std::uint32_t oldest = 0, newest = 0;
    ASSERT_TRUE(q.Serials(&oldest, &newest));
    EXPECT_EQ(oldest, 1u);
    EXPECT_EQ(newest, 6u);
    // Taking through 5 crosses the gap: 1 and 2 are dropped, 5 is handed over and 6 stays.
    ASSERT_TRUE(q.ConsumeThrough(5, [](const CLine&) {}));
    EXPECT_EQ(Queued(q), (Serials{6}));
    EXPECT_EQ(Fill(q, 1), (Serials{7}));
}

TEST_F(QueueSerialsTest, SerialsWrapAndKeepTheirOrder) {
    // The second argument is the first serial to give out. Starting two before the wrap makes 0 an
    // ordinary serial here.
    CPacketQueue q(&Never, 0xFFFFFFFEu);
    EXPECT_EQ(Fill(q, 4), (Serials{0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}));
    std::uint32_t oldest = 0, newest = 0;
    ASSERT_TRUE(q.Serials(&oldest, &newest));
    EXPECT_EQ(oldest, 0xFFFFFFFEu);
    EXPECT_EQ(newest, 1u);
    Serials handed;
    EXPECT_EQ(q.VisitRange(0xFFFFFFFFu, 0, 10, false,
                           [&](const CLine& p) { handed.push_back(p.m_serial); }),
              2);
    EXPECT_EQ(handed, (Serials{0xFFFFFFFFu, 0}));
    // Read as plain numbers, 0 to 0xFFFFFFFF would cover everything; in wrapping order the last
    // lies one before the first, so the range is empty.
    EXPECT_EQ(q.VisitRange(0, 0xFFFFFFFFu, 10, false, [](const CLine&) {}), 0);
    // The two points before 0 have larger numbers but are older, so they are dropped and just 1
    // remains.
    ASSERT_TRUE(q.ConsumeThrough(0, [](const CLine&) {}));
    EXPECT_EQ(Queued(q), (Serials{1}));
}

TEST_F(QueueSerialsTest, SerialsOfAnEmptyQueueAreNotWritten) {
    CPacketQueue q(&Never);
    std::uint32_t oldest = 5, newest = 6;
    EXPECT_FALSE(q.Serials(&oldest, &newest));
    EXPECT_EQ(oldest, 5u);
    EXPECT_EQ(newest, 6u);
    Fill(q, 3);
    // Either pointer may be null when the caller wants one end only.
    EXPECT_TRUE(q.Serials(nullptr, &newest));
    EXPECT_EQ(newest, 3u);
    EXPECT_TRUE(q.Serials(&oldest, nullptr));
    EXPECT_EQ(oldest, 1u);
}

TEST_F(QueueSerialsTest, DroppingTakesUpToTheCountFromTheHead) {
    CPacketQueue q(&Never);
    Fill(q, 5);
    EXPECT_EQ(q.DropHead(2), 2);
    EXPECT_EQ(Queued(q), (Serials{3, 4, 5}));
    EXPECT_EQ(q.DropHead(0), 0);
    EXPECT_EQ(q.DropHead(-1), 0);
    // Asking for 9 with three points left drops those three and returns 3, not the number asked
    // for.
    EXPECT_EQ(q.DropHead(9), 3);
    EXPECT_EQ(CCountedLine::s_deleted, 5);
}

TEST_F(QueueSerialsTest, AQueueDeletesWhatItStillHoldsWhenItGoes) {
    {
        // The inner block ends the queue's life before the count is read; the destructor has to
        // delete all 12 points.
        CPacketQueue q(&Never);
        Fill(q, 12);
    }
    EXPECT_EQ(CCountedLine::s_deleted, 12);
}

}  // namespace
