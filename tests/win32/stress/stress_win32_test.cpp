// Six threads calling the context entry points of the real wintab32.dll in
// random order for a few seconds under Wine, with a port that does not
// exist (no pad), in both profiles; the main thread owns the window and
// pumps it, as an application's message loop does. Every call returns,
// every thread is joined within a few seconds, and the library unloads
// with the process's threads back where they were.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver_dll.h"
#include "process_host.h"
#include "wintab/wintab.h"

namespace {

using OpenFn = HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL);
using HandleFn = BOOL(WINAPI*)(HCTX);
using FlagFn = BOOL(WINAPI*)(HCTX, BOOL);
using RecordFn = BOOL(WINAPI*)(HCTX, LOGCONTEXTA*);
using PacketsFn = int(WINAPI*)(HCTX, int, LPVOID);
using PacketFn = BOOL(WINAPI*)(HCTX, UINT, LPVOID);
using SizeSetFn = BOOL(WINAPI*)(HCTX, int);
using SizeGetFn = int(WINAPI*)(HCTX);
using InfoFn = UINT(WINAPI*)(UINT, UINT, LPVOID);
using RestoreFn = HCTX(WINAPI*)(HWND, LPVOID, BOOL);

// The longest wait, once the library has been unloaded, for the thread count to return to its
// earlier value.
constexpr std::uint32_t kThreadsGoneMs = 5000;

// Filled once by the main thread, then only read by the six threads, so it needs no lock. It is
// initialised by position: enable and overlap share a type, as do getA and setA, and swapping such
// a pair would still compile.
struct Entries {
    OpenFn open;
    HandleFn close;
    FlagFn enable, overlap;
    RecordFn getA, setA;
    PacketsFn packetsGet;
    PacketFn packet;
    SizeSetFn sizeSet;
    SizeGetFn sizeGet;
    InfoFn infoA, infoW;
    RestoreFn restore;
};

template <class Fn>
Fn Find(const char* name) {
    return reinterpret_cast<Fn>(driverdll::Entry(name));
}

// The pool of handles shared by all threads. Closed handles are kept on purpose of the mix: later
// calls meet live, closed and invented ones alike.
class CHandles {
public:
    void Add(HCTX h) {
        if (!h) return;
        std::lock_guard<std::mutex> g(m_mutex);
        m_handles.push_back(h);
    }
    // Returns an invented value about one time in eight, and whenever the pool is empty. The empty
    // test also protects the modulo below from dividing by zero. Each thread brings its own rng,
    // so the lock is there for the vector. Another thread may close the handle before the caller
    // uses it.
    HCTX Any(std::mt19937& rng) {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_handles.empty() || rng() % 8 == 0)
            return reinterpret_cast<HCTX>(static_cast<std::uintptr_t>(rng()));
        return m_handles[rng() % m_handles.size()];
    }
    // Returns a copy, so the caller can go through it without holding the lock.
    std::vector<HCTX> All() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_handles;
    }

private:
    std::mutex m_mutex;
    std::vector<HCTX> m_handles;
};

// Makes one random call. The pool's lock is never held during a driver call: such a call can wait
// for the window's thread, and the other threads would be stuck behind the lock.
void OneCall(const Entries& wt, std::mt19937& rng, CHandles& handles, HWND window) {
    LOGCONTEXTA ctx{};
    ctx.lcOptions = CXO_MESSAGES;
    ctx.lcPktData = PK_X | PK_Y;
    ctx.lcInExtX = 4075;
    ctx.lcInExtY = 2415;
    // A packet with only X and Y is two 4-byte values, so the 16 packets requested below take 128
    // bytes.
    BYTE buffer[1024];
    const HCTX h = handles.Any(rng);
    // Of the 13 equally likely numbers, two lead to enable, which is therefore called twice as
    // often as any other entry point.
    switch (rng() % 13) {
        case 0: handles.Add(wt.open(window, &ctx, static_cast<BOOL>(rng() % 2))); break;
        case 1: wt.close(h); break;
        case 2:
        case 3: wt.enable(h, static_cast<BOOL>(rng() % 2)); break;
        case 4: wt.getA(h, &ctx); break;
        case 5: wt.setA(h, &ctx); break;
        case 6: wt.packetsGet(h, 16, buffer); break;
        case 7: wt.packet(h, rng() % 50, buffer); break;
        case 8: wt.sizeSet(h, static_cast<int>(rng() % 200)); break;
        case 9: wt.sizeGet(h); break;
        case 10: wt.overlap(h, static_cast<BOOL>(rng() % 2)); break;
        case 11: handles.Add(wt.restore(window, buffer, 0)); break;
        default: wt.infoA(WTI_STATUS, 0, buffer); break;
    }
}

class StressWin32Test : public ::testing::TestWithParam<const char*> {};

TEST_P(StressWin32Test, EveryCallReturnsAndEveryThreadIsJoined) {
    void* window = driverdll::CreateOwnerWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(driverdll::SetSetting("PortNr", "COM0"));
    ASSERT_TRUE(driverdll::SetSetting("Compatibility", GetParam()));
    std::string error;
    const bool loaded = driverdll::Load(&error);
    // The driver has read both settings by now. They are removed before the assertion, so that a
    // failed load does not leave them for the next test.
    driverdll::DeleteSetting("PortNr");
    driverdll::DeleteSetting("Compatibility");
    ASSERT_TRUE(loaded) << error;
    const Entries wt{Find<OpenFn>("WTOpenA"),           Find<HandleFn>("WTClose"),
                     Find<FlagFn>("WTEnable"),          Find<FlagFn>("WTOverlap"),
                     Find<RecordFn>("WTGetA"),          Find<RecordFn>("WTSetA"),
                     Find<PacketsFn>("WTPacketsGet"),   Find<PacketFn>("WTPacket"),
                     Find<SizeSetFn>("WTQueueSizeSet"), Find<SizeGetFn>("WTQueueSizeGet"),
                     Find<InfoFn>("WTInfoA"),           Find<InfoFn>("WTInfoW"),
                     Find<RestoreFn>("WTRestore")};
    ASSERT_TRUE(wt.open && wt.close && wt.enable && wt.overlap && wt.getA && wt.setA &&
                wt.packetsGet && wt.packet && wt.sizeSet && wt.sizeGet && wt.infoA && wt.restore);
    // Taken before the six threads start and before any context is opened, so every thread added
    // from here on must be gone at the end.
    const int threadsBefore = unloadhost::ThreadsOfThisProcess();

    CHandles handles;
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // Counted here and not in the thread, or running could read 0 while a thread had yet to
        // begin.
        ++running;
        threads.emplace_back([&, t] {
            // Fixed seeds, 77 to 82, give each thread the same random numbers in every run, though
            // the interleaving still varies.
            std::mt19937 rng(static_cast<unsigned>(77 + t));
            while (!stop) OneCall(wt, rng, handles, static_cast<HWND>(window));
            --running;
        });
    }
    // The window's thread pumps: a context call sends to it and waits.
    const double start = unloadhost::NowMs();
    while (unloadhost::NowMs() - start < 3000) {
        driverdll::PumpOwnerWindow();
        unloadhost::SleepMs(1);
    }
    stop = true;
    const double stopped = unloadhost::NowMs();
    // Joining straight after the stop could deadlock, as a thread may be inside a call that waits
    // for this one to pump. The 20 seconds only bound a hang; the accepted time is the 5 seconds
    // checked below.
    while (running > 0 && unloadhost::NowMs() - stopped < 20000) {
        driverdll::PumpOwnerWindow();
        unloadhost::SleepMs(1);
    }
    const double joinMs = unloadhost::NowMs() - stopped;
    ASSERT_EQ(running.load(), 0) << "a call did not return";
    for (std::thread& t : threads) t.join();
    std::printf("%s: every thread joined %.0f ms after the stop\n", GetParam(), joinMs);
    EXPECT_LT(joinMs, 5000.0);
    // The pool still holds handles that were closed during the run, so some are closed twice here.
    // This must come before Unload, after which wt's pointers are no longer valid.
    for (HCTX h : handles.All()) wt.close(h);
    driverdll::PumpOwnerWindow();
    driverdll::Unload();
    if (threadsBefore > 0) {
        EXPECT_TRUE(unloadhost::ThreadsBackTo(threadsBefore, kThreadsGoneMs));
    }
    driverdll::DestroyOwnerWindow(window);
}

// The profile becomes part of the test's name, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Profiles, StressWin32Test, ::testing::Values("classic", "standard"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
