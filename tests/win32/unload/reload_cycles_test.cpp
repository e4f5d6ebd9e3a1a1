// An application that loads the driver for each signature and frees it
// again: 500 LoadLibrary/FreeLibrary cycles of the real wintab32.dll under
// Wine, first idle, then with a context opened and closed in each, must give
// back the threads and handles of the process and end within 64 KB of the
// private bytes it started with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "driver_dll.h"
#include "process_host.h"
#include "wintab/wintab.h"

namespace {

using OpenFn = HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL);
using CloseFn = BOOL(WINAPI*)(HCTX);

constexpr int kCycles = 500;
constexpr int kWarmUp = 10;
constexpr std::uint32_t kThreadsGoneMs = 5000;
constexpr long long kKeptAtMost = 64 * 1024;

struct CycleCase {
    const char* name;
    bool openContext;
    // What the 500 cycles may keep, in all. The run time's module records
    // (its exception pool, the loading thread's record and its handles and
    // mutexes) and the multimedia library's registry keys once left 9.2 KB
    // and 12 handles at each unload.
    long long privateBytesKept;
};

class ReloadCyclesTest : public ::testing::TestWithParam<CycleCase> {};

TEST_P(ReloadCyclesTest, GiveBackThreadsHandlesAndPrivateBytes) {
    const CycleCase& c = GetParam();
    void* window = driverdll::CreateOwnerWindow();
    ASSERT_NE(window, nullptr);
    LOGCONTEXTA ctx;
    std::memset(&ctx, 0, sizeof ctx);
    std::strcpy(ctx.lcName, "reload");

    auto cycle = [&] {
        std::string error;
        ASSERT_TRUE(driverdll::Load(&error)) << error;
        if (c.openContext) {
            auto open = reinterpret_cast<OpenFn>(driverdll::Entry("WTOpenA"));
            auto close = reinterpret_cast<CloseFn>(driverdll::Entry("WTClose"));
            ASSERT_TRUE(open && close);
            // Port left closed: the cycle needs no COM port.
            HCTX h = open(static_cast<HWND>(window), &ctx, 0);
            ASSERT_NE(h, nullptr);
            ASSERT_EQ(close(h), 1);
            driverdll::PumpOwnerWindow();
        }
        driverdll::Unload();
    };
    // The first loads allocate in the system (the loader, Wine's own
    // tables), not in the driver.
    for (int i = 0; i < kWarmUp; ++i) {
        cycle();
        if (HasFatalFailure()) return;
    }
    const int threads = unloadhost::SettledThreads(kThreadsGoneMs);
    const int handles = driverdll::HandleCount();
    const std::size_t privateBefore = driverdll::PrivateBytes();
    const std::size_t heapBefore = driverdll::HeapInUse();
    ASSERT_GT(handles, 0);
    ASSERT_GT(privateBefore, 0u);

    for (int i = 0; i < kCycles; ++i) {
        cycle();
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(unloadhost::ThreadsBackTo(threads, kThreadsGoneMs));
    EXPECT_EQ(driverdll::HandleCount(), handles);
    const long long kept =
        static_cast<long long>(driverdll::PrivateBytes()) - static_cast<long long>(privateBefore);
    std::printf("%s: %d cycles kept %lld private bytes (%.1f a cycle)\n", c.name, kCycles, kept,
                static_cast<double>(kept) / kCycles);
    EXPECT_LE(kept, c.privateBytesKept);
    // The private bytes grow a page at a time; the heaps' busy blocks show
    // what stays to the byte, and must stay within the same bound.
    const long long heapKept =
        static_cast<long long>(driverdll::HeapInUse()) - static_cast<long long>(heapBefore);
    std::printf("%s: %d cycles kept %lld bytes in the heaps\n", c.name, kCycles, heapKept);
    EXPECT_LE(heapKept, c.privateBytesKept);
    driverdll::DestroyOwnerWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Cycles, ReloadCyclesTest,
                         ::testing::Values(CycleCase{"Idle", false, kKeptAtMost},
                                           CycleCase{"ContextOpenedAndClosed", true, kKeptAtMost}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
