// The context entry points from several threads at once, in random order,
// for a few seconds: with a pad streaming on a pseudo-terminal and with no
// pad at all, in both profiles. Every call returns, every thread is joined,
// nothing is left running, and the sanitizer builds see no race, leak or
// stray access. And the single-thread loop that once hung: open, enable and
// close against a port that does not exist, 20,000 times.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_worker.h"
#include "config/key.h"
#include "core/driver.h"
#include "entry/module.h"
#include "support/fake_registry.h"
#include "support/pad_frames.h"
#include "support/pty_pad.h"
#include "support/recording_window.h"
#include "wintab/wintab_api.h"

namespace {

constexpr int kStreamPort = 7;
constexpr int kMissingPort = 8;

// The port name resolves to nothing: no such device.
class CMissingPort {
public:
    CMissingPort() {
        const std::string var = "INKSLAB_COM" + std::to_string(kMissingPort);
        ::setenv(var.c_str(), "/nonexistent/inkslab-missing-port", 1);
    }
};

// Writes plain long frames while it runs, a stroke of 50 points then a
// lift, again and again.
class CPadStream {
public:
    explicit CPadStream(const CPtyPad& pad) : m_pad(pad) {
        m_thread = std::thread([this] {
            for (int n = 1; !m_stop; ++n) {
                const int pressure = n % 60 < 50 ? 90 : 0;
                if (!m_pad.Write(padframes::LongFrame(n % 2000, 50, pressure, n % 16000, 0, true)))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~CPadStream() {
        m_stop = true;
        m_thread.join();
    }

private:
    const CPtyPad& m_pad;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The handles the threads share; any thread may use or close any of them,
// and some calls get a handle that was never opened.
class CHandles {
public:
    void Add(HCTX h) {
        if (!h) return;
        std::lock_guard<std::mutex> g(m_mutex);
        m_handles.push_back(h);
    }
    HCTX Any(std::mt19937& rng) {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_handles.empty() || rng() % 8 == 0)
            return reinterpret_cast<HCTX>(static_cast<std::uintptr_t>(rng()));
        return m_handles[rng() % m_handles.size()];
    }
    std::vector<HCTX> All() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_handles;
    }

private:
    std::mutex m_mutex;
    std::vector<HCTX> m_handles;
};

void OneCall(std::mt19937& rng, CHandles& handles, HWND window) {
    LOGCONTEXTA ctx{};
    ctx.lcOptions = CXO_MESSAGES;
    ctx.lcPktData = PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_SERIAL_NUMBER;
    ctx.lcInExtX = 4075;
    ctx.lcInExtY = 2415;
    ctx.lcOutExtX = 1000;
    ctx.lcOutExtY = 1000;
    LOGCONTEXTW wide{};
    BYTE packets[64 * 16];
    BYTE info[1000];
    const HCTX h = handles.Any(rng);
    switch (rng() % 16) {
        case 0: handles.Add(WTOpenA(window, &ctx, static_cast<BOOL>(rng() % 2))); break;
        case 1:
            wide.lcOptions = CXO_MESSAGES;
            wide.lcPktData = PK_X | PK_Y;
            handles.Add(WTOpenW(window, &wide, static_cast<BOOL>(rng() % 2)));
            break;
        case 2: WTClose(h); break;
        case 3:
        case 4: WTEnable(h, static_cast<BOOL>(rng() % 2)); break;
        case 5: WTGetA(h, &ctx); break;
        case 6: WTSetA(h, &ctx); break;
        case 7: WTGetW(h, &wide); break;
        case 8: WTPacketsGet(h, 16, packets); break;
        case 9: WTPacket(h, rng() % 100, packets); break;
        case 10: WTQueueSizeSet(h, static_cast<int>(rng() % 200)); break;
        case 11: WTQueueSizeGet(h); break;
        case 12: WTOverlap(h, static_cast<BOOL>(rng() % 2)); break;
        case 13: WTInfoA(WTI_STATUS, 0, info); break;
        case 14: handles.Add(WTRestore(window, info, 0)); break;
        default: WTInfoW(WTI_INTERFACE, IFC_NCONTEXTS, info); break;
    }
}

struct StressCase {
    const char* name;
    const char* compatibility;
    bool pad;
};

class ThreadsStress : public ::testing::TestWithParam<StressCase> {};

TEST_P(ThreadsStress, EveryCallReturnsAndNothingIsLeftRunning) {
    const StressCase& c = GetParam();
    CFakeRegistry registry;
    CRegistryInstall install(&registry);
    const int port = c.pad ? kStreamPort : kMissingPort;
    registry.SetString(kSettingsKeyPath, "protocolMode", "1");
    registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM" + std::to_string(port));
    registry.SetString(kSettingsKeyPath, "Compatibility", c.compatibility);
    CMissingPort missing;
    CPtyPad pad(kStreamPort, "/tmp/inkslab-stress-com" + std::to_string(::getpid()));
    if (c.pad) {
        ASSERT_TRUE(pad.Plug());
    }
    ASSERT_TRUE(DriverLoad());
    {
        CRecordingWindow window;
        CHandles handles;
        std::unique_ptr<CPadStream> stream;
        if (c.pad) stream = std::make_unique<CPadStream>(pad);
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                std::mt19937 rng(static_cast<unsigned>(1234 + t));
                while (!stop) OneCall(rng, handles, window.Handle());
            });
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        stop = true;
        const auto joinBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (std::thread& t : threads) t.join();
        EXPECT_LT(std::chrono::steady_clock::now(), joinBy) << "a call took too long";
        for (HCTX h : handles.All()) WTClose(h);
        // Every context closed: nothing reads for them any more.
        EXPECT_EQ(LoadedDriver()->Contexts().OpenCount(), 0u);
        DriverUnload();
    }
    EXPECT_EQ(InProcessWorker(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadsStress,
                         ::testing::Values(StressCase{"ClassicStreaming", "classic", true},
                                           StressCase{"ClassicNoPad", "classic", false},
                                           StressCase{"StandardStreaming", "standard", true},
                                           StressCase{"StandardNoPad", "standard", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Open, enable and close against a port that does not exist, one thread:
// every cycle returns, and the worker of each cycle is gone after its
// close.
TEST(ThreadsStress, OpenEnableCloseOnAMissingPortNeverHangs) {
    CFakeRegistry registry;
    CRegistryInstall install(&registry);
    registry.SetString(kSettingsKeyPath, "protocolMode", "1");
    registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM" + std::to_string(kMissingPort));
    CMissingPort missing;
    ASSERT_TRUE(DriverLoad());
    CRecordingWindow window;
    LOGCONTEXTA ctx{};
    int cycles = 0;
    for (; cycles < 20000; ++cycles) {
        HCTX h = WTOpenA(window.Handle(), &ctx, 1);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(WTEnable(h, 1), 1);
        ASSERT_EQ(WTClose(h), 1);
        ASSERT_EQ(InProcessWorker()->Thread(), nullptr) << "cycle " << cycles;
        if (cycles % 1000 == 0) window.Clear();
    }
    EXPECT_EQ(cycles, 20000);
    DriverUnload();
}

}  // namespace
