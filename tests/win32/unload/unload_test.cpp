// Unloading the real wintab32.dll while a context is open. The unload runs
// under the loader lock, which a worker thread needs to finish exiting; the
// driver must still see the worker end and not sit out its 10 s bounded
// wait. Both ways out are measured: FreeLibrary and process exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver_dll.h"
#include "message_window.h"
#include "process_host.h"
#include "wintab_library.h"

namespace {

using namespace unloadhost;

// Far below the 10 s that the unload's bounded wait would take.
constexpr double kPromptMs = 3000;
constexpr std::uint32_t kChildExitCode = 42;
const char kReadyVariable[] = "INKSLAB_UNLOAD_CHILD_EVENT";

// A profile another client left in the prefix's settings would change the
// messages counted here: these tests expect the default (auto, classic
// until a wide call).
const bool g_profileCleared = [] {
    driverdll::DeleteSetting("Compatibility");
    return true;
}();

// A context on a message-only window with the port left closed (enable 0),
// so that no COM port is needed.
HCTX OpenDisabledContext(CWintabLibrary& lib, CMessageWindow& window) {
    LOGCONTEXTA ctx;
    std::memset(&ctx, 0, sizeof ctx);
    std::strcpy(ctx.lcName, "unload test");
    HCTX h = lib.Open(window.Handle(), &ctx, 0);
    window.PumpPending();
    return h;
}

TEST(Unload, FreeLibraryWithAContextOpenEndsTheWorkerPromptly) {
    int messages = 0;
    CMessageWindow window([&](std::uint32_t, std::uintptr_t, std::intptr_t) { ++messages; });
    ASSERT_TRUE(window.Create()) << window.Error();
    const int baseline = ThreadsOfThisProcess();

    CWintabLibrary lib;
    ASSERT_TRUE(lib.Load()) << lib.Error();
    ASSERT_NE(OpenDisabledContext(lib, window), nullptr);
    EXPECT_EQ(messages, 2);                       // the open message and the open-time proximity
    EXPECT_GT(ThreadsOfThisProcess(), baseline);  // the worker runs

    const double start = NowMs();
    lib.Unload();
    const double ms = NowMs() - start;
    std::printf("FreeLibrary with an open context: %.1f ms\n", ms);
    EXPECT_LT(ms, kPromptMs);

    // The worker finishes leaving once the loader lock is free again.
    EXPECT_TRUE(ThreadsBackTo(baseline, 5000))
        << ThreadsOfThisProcess() << " threads against " << baseline;

    // Loaded again, the library starts from scratch and works.
    ASSERT_TRUE(lib.Load()) << lib.Error();
    HCTX h = OpenDisabledContext(lib, window);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lib.Close(h), 1);
    lib.Unload();
}

// Run as a child by the test below: opens a context and leaves the process
// at once, without WTClose or FreeLibrary.
TEST(UnloadChild, ExitWithAContextOpen) {
    const std::string ready = ReadyEventName(kReadyVariable);
    if (ready.empty()) GTEST_SKIP() << "runs only as the child of the process-exit test";
    CMessageWindow window([](std::uint32_t, std::uintptr_t, std::intptr_t) {});
    ASSERT_TRUE(window.Create());
    CWintabLibrary lib;
    ASSERT_TRUE(lib.Load()) << lib.Error();
    ASSERT_NE(OpenDisabledContext(lib, window), nullptr);
    ASSERT_TRUE(SignalReady(ready));
    ExitProcessNow(kChildExitCode);
}

TEST(Unload, ProcessExitWithAContextOpenIsPrompt) {
    const ChildRun run = RunSelf("--gtest_filter=UnloadChild.*", kReadyVariable, 60000);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.ready) << "the child ended or hung before opening its context";
    std::printf("process exit with an open context: %.1f ms\n", run.exitMs);
    EXPECT_TRUE(run.ended);
    EXPECT_LT(run.exitMs, kPromptMs);
    EXPECT_EQ(run.exitCode, kChildExitCode);
}

}  // namespace
