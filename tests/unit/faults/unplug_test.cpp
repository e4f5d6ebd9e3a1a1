// The pad unplugged mid-stream and plugged in again, on a real
// pseudo-terminal: the driver's open port loses its other side and reads
// fail. The worker takes the port as gone, ends the stroke, closes it and
// opens the pad that is later behind the same name by itself; its points
// then flow in order.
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
#include "support/fake_registry.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "support/pty_pad.h"
#include "support/recording_window.h"
#include "unit/faults/noting_serial.h"
#include "wintab/wintab_api.h"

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
    HCTX h = WTOpenA(window.Handle(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    {
        CPadStream stream(pad, 1);
        ASSERT_TRUE(WaitUntil([&] { return CountPackets(window.Messages()) >= 50; }));
        stream.Stop();
        pad.Unplug();  // mid-stroke: the pen was down
    }
    // The worker takes the port as gone: the stroke under way ends with its
    // pen-up point and leave message, the port is closed, and the worker
    // does not spin on it (no reads while it waits to try it again).
    ASSERT_TRUE(WaitUntil([] { return CLoadedDriver::Worker().PenUp() == 1; }));
    ExpectProximityInPairs(window.Messages(), 2);  // after the open messages
    ASSERT_TRUE(WaitUntil([&] { return serial.m_closes.load() >= 1; }));
    const std::uint64_t readsBefore = serial.m_reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t reads = serial.m_reads.load() - readsBefore;
    std::printf("reads on the gone port in 300 ms: %llu\n", static_cast<unsigned long long>(reads));
    EXPECT_EQ(reads, 0u);
    EXPECT_TRUE(platform::IsThreadRunning(CLoadedDriver::Worker().Thread()));
    std::vector<int> xs = TakeXs();
    ASSERT_GT(xs.size(), 10u);
    // After an averaging window the points are the frames one by one.
    ExpectConsecutive(std::vector<int>(xs.begin() + 4, xs.end()));

    // Plugged in again: a new terminal behind the same name. The worker
    // opens it by itself (about once a second) and its points flow.
    const int linesSetUp = serial.m_taken.load();
    ASSERT_TRUE(pad.Plug());
    // The frames go once the worker has the new terminal open and set up:
    // written while it waits to try again, a second of them would bring the
    // numbers (X wraps at 2000) round within the points taken.
    ASSERT_TRUE(WaitUntil([&] { return serial.m_taken.load() > linesSetUp; }));
    const std::size_t replugged = window.Messages().size();
    const int before = CountPackets(window.Messages());
    {
        CPadStream stream(pad, 7000);
        ASSERT_TRUE(WaitUntil([&] { return CountPackets(window.Messages()) >= before + 50; }));
    }
    xs = TakeXs();
    ASSERT_GT(xs.size(), 10u);
    ExpectConsecutive(std::vector<int>(xs.begin() + 4, xs.end()));

    EXPECT_EQ(WTClose(h), 1);
    ExpectProximityInPairs(window.Messages(), replugged);
    EXPECT_EQ(CLoadedDriver::Worker().Thread(), nullptr);
    DriverUnload();
}

}  // namespace
