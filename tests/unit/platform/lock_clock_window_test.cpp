// The queue's lock, the clock service and window messages.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/services.h"
#include "support/manual_clock.h"
#include "support/recording_window.h"

namespace {

// Checks that the lock lets one thread in at a time, that an installed clock stands in for the
// real one only while it is installed, and that window messages arrive complete and in order. The
// tests share no fixture; each makes the lock, clock or window it needs.
TEST(LockTest, KeepsThreadsOutOfEachOther) {
    platform::Lock lock = platform::CreateLock();
    ASSERT_NE(lock, nullptr);
    long counter = 0;  // plain: only the lock protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                platform::LockGuard guard(lock);
                // Reading and writing are separate steps, so two threads in here together could
                // both store the same seen + 1 and the total would miss 200000.
                const long seen = counter;
                counter = seen + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 4L * 50000);
    platform::DestroyLock(lock);
}

TEST(ClockTest, InstalledClockReplacesTheRealOneUntilRemoved) {
    platform::IClock* real = &platform::Clock();
    EXPECT_EQ(real, &platform::RealClock());
    {
        CManualClock manual(5000);
        // Declared after manual and so destroyed before it: the installed pointer never outlives
        // its clock.
        CClockInstall install(&manual);
        EXPECT_EQ(&platform::Clock(), &manual);
        platform::Clock().Sleep(250);
        EXPECT_EQ(platform::Clock().NowMs(), 5250u);
    }
    EXPECT_EQ(&platform::Clock(), real);
}

TEST(ClockTest, RealClockCountsMilliseconds) {
    platform::IClock& clock = platform::RealClock();
    clock.BeginPeriod();
    const std::uint32_t before = clock.NowMs();
    clock.Sleep(40);
    const std::uint32_t after = clock.NowMs();
    clock.EndPeriod();
    // Sleep waits at least as long as asked; allow for the counter's grain.
    EXPECT_GE(after - before, 30u);
    // The unsigned difference stays right when the counter wraps, while a counter running
    // backwards would give a huge number and fail here.
    EXPECT_LT(after - before, 60000u);
}

#if !defined(_WIN32)
TEST(WindowTest, MessagesReachTheHostWindowInOrder) {
    CRecordingWindow window;
    EXPECT_TRUE(platform::PostToWindow(&window, 0x7FF0, 1, 42));
    EXPECT_EQ(platform::SendToWindow(&window, 0x7FF1, 2, -1), 0);
    EXPECT_TRUE(platform::PostToWindow(&window, 0x7FF5, 3, 0xFFFF));
    // The first field tells a sent message (true) from a posted one (false).
    const std::vector<RecordedMessage> expected = {
        {false, 0x7FF0, 1, 42}, {true, 0x7FF1, 2, -1}, {false, 0x7FF5, 3, 0xFFFF}};
    EXPECT_EQ(window.Messages(), expected);
    // No window: nothing to deliver to.
    EXPECT_FALSE(platform::PostToWindow(nullptr, 0x7FF0, 0, 0));
    // A delivered message also gave 0 above, so this result alone does not tell whether a window
    // was there.
    EXPECT_EQ(platform::SendToWindow(nullptr, 0x7FF0, 0, 0), 0);
}
#endif

}  // namespace
