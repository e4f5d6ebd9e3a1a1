// The pad unplugged mid-stream and plugged in again, on a real
// pseudo-terminal: the driver's open port loses its other side, reads fail,
// and nothing breaks. The dead port stays the worker's until the application
// disables and enables again, which opens the pad that is now behind the
// same name; its points then flow in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/driver_state.h"
#include "core/line_list.h"
#include "entry/module.h"
#include "wintab/wintab_api.h"
#include "support/fake_registry.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "support/pty_pad.h"
#include "support/recording_window.h"
#include "unit/faults/noting_serial.h"

namespace {

constexpr int kPort = 6;

// Writes numbered plain long frames, one per millisecond, while it runs;
// each frame's X is its number, so the points tell which frames came.
class CPadStream {
public:
    CPadStream(const CPtyPad& pad, int firstNumber) : m_pad(pad), m_next(firstNumber) {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int n = m_next;
                if (!m_pad.Write(padframes::LongFrame(n % 2000, 50, 90, n, 0, true))) break;
                ++m_next;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~CPadStream() { Stop(); }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    const CPtyPad& m_pad;
    std::atomic<int> m_next;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

int CountPackets(const std::vector<RecordedMessage>& messages) {
    int n = 0;
    for (const RecordedMessage& m : messages) n += m.msg == WT_PACKET;
    return n;
}

// From message `from` on, every proximity enter the worker posted has its
// leave. A stop does not change the pen state: when it cut a stroke, the
// first pen-up sample of the next run still ends that stroke with its
// pen-up point and a second leave, which `cutStroke` allows once.
void ExpectProximityInPairs(const std::vector<RecordedMessage>& messages, std::size_t from,
                            bool cutStroke = false) {
    int open = cutStroke ? 1 : 0;
    for (std::size_t i = from; i < messages.size(); ++i) {
        if (messages[i].msg != WT_PROXIMITY) continue;
        open += static_cast<std::uint32_t>(messages[i].lParam) == kProximityEnter ? 1 : -1;
        EXPECT_TRUE(open == 0 || open == 1) << "at message " << i;
    }
    EXPECT_EQ(open, 0);
}

std::size_t CountLeaves(const std::vector<RecordedMessage>& messages) {
    std::size_t n = 0;
    for (std::size_t i = 2; i < messages.size(); ++i)
        n += messages[i].msg == WT_PROXIMITY && static_cast<std::uint32_t>(messages[i].lParam) == kProximityLeave;
    return n;
}

// X of the pen-down points, oldest first.
std::vector<int> TakeXs() {
    std::vector<int> xs;
    for (const QueuedPoint& p : CLoadedDriver::TakeQueue())
        if (p.width != 0) xs.push_back(p.x);
    return xs;
}

void ExpectConsecutive(const std::vector<int>& xs) {
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i], xs[i - 1] + 1) << "at " << i;
}

TEST(Unplug, PadPulledMidStreamThenPluggedInAgain) {
    CNotingSerial serial(platform::Serial());
    CSerialInstall serialInstall(&serial);
    CFakeRegistry registry;
    CRegistryInstall install(&registry);
    registry.SetString(kSettingsKeyPath, "protocolMode", "1");
    registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM" + std::to_string(kPort));
    registry.SetString(kSettingsKeyPath, "bsSumLen", "4");
    CPtyPad pad(kPort, "/tmp/inkslab-unplug-com" + std::to_string(::getpid()));
    ASSERT_TRUE(pad.Plug());
    ASSERT_TRUE(DriverLoad());
    CRecordingWindow window;

    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(&window, &ctx, 1);
    ASSERT_NE(h, nullptr);
    {
        CPadStream stream(pad, 1);
        ASSERT_TRUE(WaitUntil([&] { return CountPackets(window.Messages()) >= 50; }));
        stream.Stop();
        pad.Unplug();  // mid-stroke: the pen was down
    }
    // Reads on the dead port fail; the worker keeps running and goes on
    // failing quietly. Whatever it queued stays consistent.
    ASSERT_TRUE(WaitUntil([] { return QueueCount() > 0; }));
    // Each failed read is followed by a 1 ms sleep: the worker must not
    // spin on the dead port. More than two reads a millisecond means a
    // missing sleep, however slow the machine is.
    const std::uint64_t readsBefore = serial.m_reads.load();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::uint64_t reads = serial.m_reads.load() - readsBefore;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - t0).count();
    std::printf("reads on the dead port: %llu in %lld ms\n", static_cast<unsigned long long>(reads),
                static_cast<long long>(ms));
    EXPECT_GT(reads, 0u);
    EXPECT_LE(reads, static_cast<std::uint64_t>(2 * ms + 10));
    EXPECT_TRUE(platform::IsThreadRunning(g_pWorkerThread));
    // After an averaging window the points are the frames one by one.
    std::vector<int> xs = TakeXs();
    ASSERT_GT(xs.size(), 10u);
    ExpectConsecutive(std::vector<int>(xs.begin() + 4, xs.end()));

    // Plugged in again: a new terminal behind the same name. The worker
    // still holds the old one and reads nothing from the new pad.
    ASSERT_TRUE(pad.Plug());
    const int before = CountPackets(window.Messages());
    {
        CPadStream stream(pad, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(CountPackets(window.Messages()), before);

    // The application disables and enables: the stop closes the dead port
    // and ends an open stroke, the run opens the pad under the same name.
    const bool penDownAtStop = g_bPenUp.load() == 0;
    const std::size_t leavesBefore = CountLeaves(window.Messages());
    EXPECT_EQ(WTEnable(h, 0), 1);
    // The stop is taken before its leave message goes out.
    if (penDownAtStop) {
        EXPECT_TRUE(WaitUntil([&] { return CountLeaves(window.Messages()) > leavesBefore; }));
    }
    ExpectProximityInPairs(window.Messages(), 2);  // after the open messages
    std::printf("pen down when the stop came: %s\n", penDownAtStop ? "yes" : "no");
    const std::size_t stopped = window.Messages().size();
    EXPECT_EQ(WTEnable(h, 1), 1);
    {
        CPadStream stream(pad, 7000);
        ASSERT_TRUE(WaitUntil([&] { return CountPackets(window.Messages()) >= before + 50; }));
    }
    xs = TakeXs();
    ASSERT_GT(xs.size(), 10u);
    ExpectConsecutive(std::vector<int>(xs.begin() + 4, xs.end()));
    EXPECT_GE(xs.back(), 7000 % 2000);

    EXPECT_EQ(WTClose(h), 1);
    // The pad was pulled with the pen down. When the one pass after the
    // reads stopped decoded the frame still waiting, the stroke stayed open
    // until the stop.
    ExpectProximityInPairs(window.Messages(), stopped, penDownAtStop);
    EXPECT_EQ(g_pWorkerThread, nullptr);
    DriverUnload();
}

}  // namespace
