/*
 * Drives CPacketClock from a manual clock and checks the stamps it returns. The step counts half
 * milliseconds, so step 5 adds 2.5 ms a call while the counter lags, and the counter takes over
 * once it has caught up with the next due stamp. SetState and State let the tests choose and
 * inspect the state between calls.
 */
#include "acquisition/packet_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/manual_clock.h"

namespace {

struct StampCase {
    const char* name;
    std::uint32_t step;
    PacketClock start;
    std::vector<std::uint32_t> nows;
    std::vector<std::uint32_t> stamps;
};

class PacketClockTest : public ::testing::Test {
protected:
    CPacketClock m_stamps;
    CManualClock m_clock{0};
    // Declared after m_clock, so it is destroyed first and uninstalls the clock while that still
    // exists.
    CClockInstall m_install{&m_clock};
};

TEST_F(PacketClockTest, WorkedSequences) {
    // In the first case 1010 + 2.5 is due when the counter reads 1012, so the steps restart from
    // 1012: 1014.5, 1017 and 1019.5 come out as 1014, 1017 and 1019.
    const StampCase cases[] = {
        {"step 5 burst then catch-up",
         5,
         {0, 0, 0},
         {1000, 1000, 1000, 1000, 1000, 1012, 1013, 1013, 1013},
         {1000, 1002, 1005, 1007, 1010, 1012, 1014, 1017, 1019}},
        {"step 20",
         20,
         {0, 0, 0},
         {5000, 5000, 5000, 5003, 5040, 5041},
         {5000, 5010, 5020, 5030, 5040, 5050}},
        {"counter wrap",
         5,
         {0xFFFFFF10u, 0xFFFFFF00u, 0x1234},
         {50, 50, 51, 300, 301},
         {257, 260, 262, 300, 302}},
    };
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_stamps.SetState(c.start);
        std::vector<std::uint32_t> got;
        for (std::uint32_t now : c.nows) {
            m_clock.Set(now);
            got.push_back(m_stamps.NextTimestamp(c.step));
        }
        EXPECT_EQ(got, c.stamps);
    }
}

TEST_F(PacketClockTest, FirstCallAfterLoadTakesTheCounter) {
    m_clock.Set(123456);
    EXPECT_EQ(m_stamps.NextTimestamp(5), 123456u);
    PacketClock s = m_stamps.State();
    EXPECT_EQ(s.dwLastRaw, 123456u);
    EXPECT_EQ(s.dwLastStamp, 123456u);
    // The accumulator keeps the low 16 bits: 246912 becomes 50304.
    EXPECT_EQ(s.wHalfMsAcc, static_cast<std::uint16_t>(2 * 123456u));
}

// A long burst at a frozen counter: steps alternate 2, 3 (step 5) or are a
// steady 10 (step 20), straight through many wraps of the 16-bit accumulator.
TEST_F(PacketClockTest, BurstStepsSurviveAccumulatorWrap) {
    for (std::uint32_t step : {5u, 20u}) {
        SCOPED_TRACE(step);
        m_stamps.Reset();
        m_clock.Set(40000);
        std::uint32_t prev = m_stamps.NextTimestamp(step);
        for (int i = 1; i < 60000; ++i) {
            std::uint32_t stamp = m_stamps.NextTimestamp(step);
            // The start, 40000, is a whole millisecond, so the first 2.5 is cut to 2 and the next
            // call makes it up with 3.
            std::uint32_t expected = step == 20 ? 10u : (i % 2 == 1 ? 2u : 3u);
            ASSERT_EQ(stamp - prev, expected) << "call " << i;
            prev = stamp;
        }
    }
}

TEST_F(PacketClockTest, StampsIncreaseWhileRealTimeMoves) {
    m_clock.Set(7);
    std::uint32_t prev = m_stamps.NextTimestamp(5);
    for (int i = 0; i < 2000; ++i) {
        m_clock.Advance(i % 3);  // 0, 1 or 2 ms between points
        std::uint32_t stamp = m_stamps.NextTimestamp(5);
        ASSERT_GT(stamp, prev);
        prev = stamp;
    }
}

TEST_F(PacketClockTest, ResetReturnsToLoadState) {
    m_clock.Set(900);
    // Two calls leave a nonzero state, so the zeros below must come from Reset.
    m_stamps.NextTimestamp(5);
    m_stamps.NextTimestamp(5);
    m_stamps.Reset();
    PacketClock s = m_stamps.State();
    EXPECT_EQ(s.dwLastRaw, 0u);
    EXPECT_EQ(s.dwLastStamp, 0u);
    EXPECT_EQ(s.wHalfMsAcc, 0u);
}

}  // namespace
