// Open/enable/close cycles against the real wintab32.dll under Wine:
// handles, threads and heap of the process come back to where they were,
// and no cycle hangs. Two thousand name a port that does not exist, opened
// enabled and then enabled again (each run waits quietly for a port that
// never opens until the close); a thousand more open disabled; a hundred
// use COM1, which Wine maps to the machine's first serial device, so that a
// port handle comes and goes in each (a port that does not open there is
// waited for quietly as well).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver_dll.h"
#include "process_host.h"
#include "wintab/wintab.h"

namespace {

using OpenFn = HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL);
using EnableFn = BOOL(WINAPI*)(HCTX, BOOL);
using CloseFn = BOOL(WINAPI*)(HCTX);

// Ended workers leave the process soon after the driver sees them end.
constexpr std::uint32_t kThreadsGoneMs = 5000;

struct Phase {
    const char* name;
    const char* port;
    int cycles;
    BOOL openEnabled;
};

class LoadWin32Test : public ::testing::TestWithParam<Phase> {};

TEST_P(LoadWin32Test, CyclesGiveBackHandlesThreadsAndHeap) {
    const int kCycles = GetParam().cycles;
    void* window = driverdll::CreateOwnerWindow();
    ASSERT_NE(window, nullptr);
    // Read once, at load; the value goes again at once.
    ASSERT_TRUE(driverdll::SetSetting("PortNr", GetParam().port));
    std::string error;
    const bool loaded = driverdll::Load(&error);
    driverdll::DeleteSetting("PortNr");
    ASSERT_TRUE(loaded) << error;
    auto open = reinterpret_cast<OpenFn>(driverdll::Entry("WTOpenA"));
    auto enable = reinterpret_cast<EnableFn>(driverdll::Entry("WTEnable"));
    auto close = reinterpret_cast<CloseFn>(driverdll::Entry("WTClose"));
    ASSERT_TRUE(open && enable && close);
    LOGCONTEXTA ctx;
    std::memset(&ctx, 0, sizeof ctx);
    std::strcpy(ctx.lcName, "load");

    auto cycle = [&] {
        HCTX h = open(static_cast<HWND>(window), &ctx, GetParam().openEnabled);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(enable(h, 1), 1);
        ASSERT_EQ(close(h), 1);
        driverdll::PumpOwnerWindow();
    };
    // Warm up: the first thread start and the first port open allocate in
    // the runtime, not in the driver.
    for (int i = 0; i < 10; ++i) cycle();
    const int threads = unloadhost::SettledThreads(kThreadsGoneMs);
    const int handles = driverdll::HandleCount();
    const std::size_t heap = driverdll::HeapInUse();
    ASSERT_GT(handles, 0);

    const double start = unloadhost::NowMs();
    for (int i = 0; i < kCycles; ++i) {
        cycle();
        if (HasFatalFailure()) return;
        if (i % 100 == 99) {
            EXPECT_TRUE(unloadhost::ThreadsBackTo(threads, kThreadsGoneMs))
                << "after cycle " << i + 1;
            EXPECT_EQ(driverdll::HandleCount(), handles) << "after cycle " << i + 1;
        }
    }
    const double ms = unloadhost::NowMs() - start;
    EXPECT_TRUE(unloadhost::ThreadsBackTo(threads, kThreadsGoneMs));
    EXPECT_EQ(driverdll::HandleCount(), handles);
    // A closed context's record is given back once nothing holds it: the
    // heap does not grow with the cycles.
    const std::size_t inUse = driverdll::HeapInUse();
    const std::size_t kept = inUse > heap ? inUse - heap : 0;
    std::printf(
        "%d cycles in %.0f ms (%.1f ms each); %d handles and %d threads before and "
        "after; heap kept %zu bytes (%.1f a cycle)\n",
        kCycles, ms, ms / kCycles, handles, threads, kept, static_cast<double>(kept) / kCycles);
    EXPECT_LE(kept, 4096u);

    driverdll::Unload();
    EXPECT_TRUE(unloadhost::ThreadsBackTo(threads, kThreadsGoneMs));
    const std::size_t after = driverdll::HeapInUse();
    std::printf("after FreeLibrary: heap %+lld bytes against the baseline\n",
                static_cast<long long>(after) - static_cast<long long>(heap));
    EXPECT_LE(after, heap + 4096);
    driverdll::DestroyOwnerWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Ports, LoadWin32Test,
                         ::testing::Values(Phase{"MissingEnabled", "COM0", 2000, 1},
                                           Phase{"Missing", "COM0", 1000, 0},
                                           Phase{"COM1", "COM1", 100, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
