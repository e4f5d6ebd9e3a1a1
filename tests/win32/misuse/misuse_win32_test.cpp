// Application misuse against the real wintab32.dll under Wine, called only
// through the addresses GetProcAddress gives: the same table as the native
// run. After each case no worker thread is left, and a normal session still
// works; the library is unloaded and loaded again for every case.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver_dll.h"
#include "process_host.h"
#include "unit/faults/misuse_table.h"

namespace {

template <class Fn>
void Resolve(Fn* slot, const char* name) {
    *slot = reinterpret_cast<Fn>(driverdll::Entry(name));
    EXPECT_NE(*slot, nullptr) << name;
}

bool ResolveAll(WintabEntries* wt) {
    Resolve(&wt->info, "WTInfoA");
    Resolve(&wt->open, "WTOpenA");
    Resolve(&wt->close, "WTClose");
    Resolve(&wt->packetsGet, "WTPacketsGet");
    Resolve(&wt->packet, "WTPacket");
    Resolve(&wt->enable, "WTEnable");
    Resolve(&wt->overlap, "WTOverlap");
    Resolve(&wt->config, "WTConfig");
    Resolve(&wt->getA, "WTGetA");
    Resolve(&wt->setA, "WTSetA");
    Resolve(&wt->extGet, "WTExtGet");
    Resolve(&wt->extSet, "WTExtSet");
    Resolve(&wt->save, "WTSave");
    Resolve(&wt->restore, "WTRestore");
    Resolve(&wt->packetsPeek, "WTPacketsPeek");
    Resolve(&wt->dataGet, "WTDataGet");
    Resolve(&wt->dataPeek, "WTDataPeek");
    Resolve(&wt->queuePackets, "WTQueuePackets");
    Resolve(&wt->queueSizeGet, "WTQueueSizeGet");
    Resolve(&wt->queueSizeSet, "WTQueueSizeSet");
    Resolve(&wt->queuePacketsEx, "WTQueuePacketsEx");
    return !::testing::Test::HasFailure();
}

// The ended worker leaves the process soon after the driver sees it end.
constexpr std::uint32_t kThreadsGoneMs = 5000;

class MisuseWin32Test : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(MisuseWin32Test, AnswersAsDecidedAndLeavesTheDriverSound) {
    void* window = driverdll::CreateOwnerWindow();
    ASSERT_NE(window, nullptr);
    const int threads = unloadhost::ThreadsOfThisProcess();
    std::string error;
    // The cases expect the classic answers: no profile left behind by a
    // client that ran before in this prefix.
    driverdll::DeleteSetting("Compatibility");
    ASSERT_TRUE(driverdll::Load(&error)) << error;
    WintabEntries wt{};
    ASSERT_TRUE(ResolveAll(&wt));
    MisuseEnv env{wt, static_cast<HWND>(window)};

    GetParam().run(env);
    driverdll::PumpOwnerWindow();
    EXPECT_TRUE(unloadhost::ThreadsBackTo(threads, kThreadsGoneMs)) << "a worker outlived the case";
    misuse::NormalSession(env);
    driverdll::PumpOwnerWindow();
    EXPECT_TRUE(unloadhost::ThreadsBackTo(threads, kThreadsGoneMs));

    driverdll::Unload();
    driverdll::DestroyOwnerWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Table, MisuseWin32Test, ::testing::ValuesIn(misuse::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// FreeLibrary with a context open and enabled: the worker ends, and the
// library loads again and works.
TEST(MisuseWin32, UnloadWhileOpen) {
    void* window = driverdll::CreateOwnerWindow();
    ASSERT_NE(window, nullptr);
    const int threads = unloadhost::ThreadsOfThisProcess();
    for (int round = 0; round < 3; ++round) {
        std::string error;
        ASSERT_TRUE(driverdll::Load(&error)) << error;
        WintabEntries wt{};
        ASSERT_TRUE(ResolveAll(&wt));
        LOGCONTEXTA ctx = misuse::Context();
        ASSERT_NE(wt.open(static_cast<HWND>(window), &ctx, 1), nullptr);
        driverdll::Unload();
        driverdll::PumpOwnerWindow();
        EXPECT_TRUE(unloadhost::ThreadsBackTo(threads, kThreadsGoneMs)) << "round " << round;
    }
    driverdll::DestroyOwnerWindow(window);
}

}  // namespace
