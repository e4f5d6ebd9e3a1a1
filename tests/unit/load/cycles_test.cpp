// A thousand open/enable/close cycles in one process, on a real
// pseudo-terminal with the pad streaming: file descriptors, threads and heap
// come back to where they were. The manual clock only removes the port
// open's fixed sleeps; the line, the threads and the events are real.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/driver_state.h"
#include "core/line_list.h"
#include "entry/module.h"
#include "support/fake_registry.h"
#include "support/loaded_driver.h"
#include "support/manual_clock.h"
#include "support/pad_frames.h"
#include "support/pty_pad.h"
#include "wintab/wintab_api.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define INKSLAB_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define INKSLAB_SANITIZER_HEAP 1
#endif
#if defined(INKSLAB_SANITIZER_HEAP)
// From the sanitizer's runtime (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kPort = 7;
constexpr int kCycles = 1000;

int CountEntries(const char* dir) {
    int n = 0;
    if (DIR* d = ::opendir(dir)) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}
int OpenFds() { return CountEntries("/proc/self/fd") - 1; }  // minus the listing's own
int Threads() { return CountEntries("/proc/self/task"); }

// The thread count once it has held still for a moment: a thread that has
// ended may stay listed a while on a loaded machine.
int SettledThreads() {
    int last = Threads();
    for (int still = 0, waited = 0; still < 300 && waited < 5000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int now = Threads();
        still = now == last ? still + 10 : 0;
        last = now;
    }
    return last;
}

// The process's threads by name and state, for a count that is off.
std::string ThreadList() {
    std::string list;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        list += "\n  " + line.substr(0, 60);
    }
    return list;
}

// Bytes of heap in use.
std::size_t HeapInUse() {
#if defined(INKSLAB_SANITIZER_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Counts what the driver posts and sends, keeping nothing.
class CCountingWindow : public HWND__ {
public:
    bool Post(std::uint32_t msg, std::uintptr_t, std::intptr_t) override {
        ++m_posted;
        if (msg == WT_PACKET) ++m_packets;
        return true;
    }
    std::intptr_t Send(std::uint32_t, std::uintptr_t, std::intptr_t) override {
        ++m_sent;
        return 0;
    }
    std::atomic<std::uint64_t> m_posted{0};
    std::atomic<std::uint64_t> m_packets{0};
    std::atomic<std::uint64_t> m_sent{0};
};

// Writes plain long frames to the terminal for as long as it runs, without
// blocking when nobody reads.
class CStreamingPad {
public:
    explicit CStreamingPad(int masterFd) : m_fd(masterFd) {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this] { Run(); });
    }
    ~CStreamingPad() {
        m_stop = true;
        m_thread.join();
    }

private:
    void Run() {
        int n = 1;
        while (!m_stop) {
            const padframes::Bytes f = padframes::LongFrame(n % 100, -(n % 100), 60, n, 0, true);
            if (::write(m_fd, f.data(), f.size()) < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            n = n % 16383 + 1;
        }
    }
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class LoadTest : public ::testing::Test {
protected:
    LoadTest() : m_pad(kPort, "/tmp/inkslab-load-com" + std::to_string(::getpid())) {}

    bool Load() {
        m_registry.SetString(kSettingsKeyPath, "protocolMode", "1");
        m_registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM" + std::to_string(kPort));
        return DriverLoad();
    }

    // One session as an application runs it, closed once the pad's points
    // flow.
    void Cycle() {
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
        HCTX h = WTOpenA(&m_window, &ctx, 0);
        ASSERT_NE(h, nullptr);
        const std::uint64_t packets = m_window.m_packets.load();
        ASSERT_EQ(WTEnable(h, 1), 1);
        ASSERT_TRUE(WaitUntil([&] { return m_window.m_packets.load() > packets; }));
        ASSERT_EQ(WTClose(h), 1);
    }

    CManualClock m_clock{1000};
    CClockInstall m_clockInstall{&m_clock};
    CFakeRegistry m_registry;
    CRegistryInstall m_registryInstall{&m_registry};
    CCountingWindow m_window;
    CPtyPad m_pad;
};

TEST_F(LoadTest, ThousandCyclesGiveBackDescriptorsThreadsAndHeap) {
    ASSERT_TRUE(m_pad.Plug());
    CStreamingPad streaming(m_pad.MasterFd());
    // Warm up: first-use allocations of the runtime are not the driver's.
    ASSERT_TRUE(Load());
    for (int i = 0; i < 10; ++i) Cycle();
    DriverUnload();
    std::printf("baseline taken after 10 warm-up cycles\n");  // stdout's buffer is made now

    const int fds = OpenFds();
    const int threads = SettledThreads();
    const std::size_t heap = HeapInUse();

    ASSERT_TRUE(Load());
    for (int i = 0; i < kCycles; ++i) {
        Cycle();
        if (HasFatalFailure()) return;
        if (i % 100 == 99) {
            EXPECT_EQ(OpenFds(), fds) << "after cycle " << i + 1;
            // The ended worker is gone from the process soon after it says so
            // (a baseline taken while a thread was still leaving is higher).
            EXPECT_TRUE(WaitUntil([&] { return Threads() <= threads; }))
                << "after cycle " << i + 1 << ", " << threads << " threads before:" << ThreadList();
        }
    }
    EXPECT_EQ(PacketQueue().Count(), 0);
    // A closed context's record goes at its close; the bound still allows
    // one record's block per cycle, far above what is kept. The queue
    // keeps the node blocks of its longest run until unload too (its list
    // takes nodes in blocks and reuses them, as the framework's list does);
    // the unpaced pad fills it fast while WTClose waits for the worker, so
    // a fixed allowance covers that peak. The unload below must still give
    // everything back.
    const std::size_t grown = HeapInUse() > heap ? HeapInUse() - heap : 0;
    std::printf("heap kept after %d cycles: %zu bytes (%.1f per cycle)\n", kCycles, grown,
                static_cast<double>(grown) / kCycles);
    constexpr std::size_t kQueuePeakBlocks = 128 * 1024;
    EXPECT_LE(grown,
              static_cast<std::size_t>(kCycles) * (sizeof(LOGCONTEXTA) + 64) + kQueuePeakBlocks);

    DriverUnload();
    EXPECT_EQ(OpenFds(), fds);
    EXPECT_TRUE(WaitUntil([&] { return Threads() <= threads; })) << ThreadList();
    // Back to where it was before the load, to within the runtime's noise.
    const std::size_t after = HeapInUse();
    EXPECT_LE(after, heap + 1024);
    std::printf("heap after unload: %zd bytes against the baseline\n",
                static_cast<std::ptrdiff_t>(after) - static_cast<std::ptrdiff_t>(heap));
}

}  // namespace
