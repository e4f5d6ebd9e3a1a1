// Manual-reset events: set, reset, the zero-time test, and waiting for any of
// three with the lowest index winning.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace {

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& e : m_e) {
            e = platform::CreateManualResetEvent();
            ASSERT_NE(e, nullptr);
        }
    }
    void TearDown() override {
        for (auto& e : m_e) platform::CloseEvent(e);
    }
    platform::Event m_e[3] = {};
};

TEST_F(EventsTest, ManualResetStaysSetUntilReset) {
    platform::Event e = m_e[0];
    EXPECT_FALSE(platform::TestEvent(e));  // created not signalled
    platform::SetEvent(e);
    EXPECT_TRUE(platform::TestEvent(e));
    EXPECT_TRUE(platform::TestEvent(e));  // a test does not consume it
    EXPECT_EQ(platform::WaitAny(e, m_e[1], m_e[2]), 0);
    EXPECT_TRUE(platform::TestEvent(e));  // nor does a wait
    platform::SetEvent(e);                // setting twice is not counted
    platform::ResetEvent(e);
    EXPECT_FALSE(platform::TestEvent(e));
    platform::ResetEvent(e);
    EXPECT_FALSE(platform::TestEvent(e));
    EXPECT_FALSE(platform::TestEvent(m_e[1]));  // the others were never touched
}

TEST_F(EventsTest, WaitAnyGivesTheLowestSignalledIndex) {
    for (int mask = 1; mask < 8; ++mask) {
        for (int i = 0; i < 3; ++i) {
            if (mask & (1 << i))
                platform::SetEvent(m_e[i]);
            else
                platform::ResetEvent(m_e[i]);
        }
        const int lowest = (mask & 1) ? 0 : (mask & 2) ? 1 : 2;
        EXPECT_EQ(platform::WaitAny(m_e[0], m_e[1], m_e[2]), lowest) << "mask " << mask;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(platform::TestEvent(m_e[i]), (mask & (1 << i)) != 0) << "mask " << mask;
    }
}

TEST_F(EventsTest, WaitAnyWaitsUntilAnotherThreadSets) {
    for (int which = 0; which < 3; ++which) {
        for (auto& e : m_e) platform::ResetEvent(e);
        std::atomic<int> result{-2};
        std::thread waiter([&] { result = platform::WaitAny(m_e[0], m_e[1], m_e[2]); });
        // Nothing is set yet: the waiter must still be waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(result.load(), -2) << "returned before any event was set";
        platform::SetEvent(m_e[which]);
        waiter.join();
        EXPECT_EQ(result.load(), which);
    }
}

TEST_F(EventsTest, NullEventsAreIgnoredAndAWaitOnThemFails) {
    platform::SetEvent(nullptr);
    platform::ResetEvent(nullptr);
    EXPECT_FALSE(platform::TestEvent(nullptr));
    platform::SetEvent(m_e[0]);
    EXPECT_EQ(platform::WaitAny(m_e[0], nullptr, m_e[2]), -1);
}

}  // namespace
