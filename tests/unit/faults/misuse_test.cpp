// Application misuse against the linked driver on the scripted line: each
// case of the table, then the driver's state (no worker, port closed, timer
// resolution given back, no request left, queue empty) and a normal session.
// Under ASan a leak or a stray access fails the case.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/ext_set_entry.h"
#include "support/loaded_driver.h"
#include "unit/acquisition/worker_frames.h"
#include "unit/faults/misuse_table.h"
#include "wintab/wintab_api.h"

namespace {

const WintabEntries kLinked = {
    &WTInfoA,          &WTOpenA,     &WTClose,        &WTPacketsGet,   &WTPacket,
    &WTEnable,         &WTOverlap,   &WTConfig,       &WTGetA,         &WTSetA,
    &WTExtGet,         kExtSetEntry, &WTSave,         &WTRestore,      &WTPacketsPeek,
    &WTDataGet,        &WTDataPeek,  &WTQueuePackets, &WTQueueSizeGet, &WTQueueSizeSet,
    &WTQueuePacketsEx,
};

void ExpectAtRest(CLoadedDriver& d) {
    EXPECT_EQ(CLoadedDriver::Worker().Thread(), nullptr);
    EXPECT_FALSE(d.m_line.IsOpen());
    EXPECT_EQ(d.m_clock.PeriodDepth(), 0);
    EXPECT_FALSE(platform::TestEvent(CLoadedDriver::Worker().RequestEvent()));
    EXPECT_FALSE(platform::TestEvent(CLoadedDriver::Worker().RunEvent()));
    EXPECT_FALSE(platform::TestEvent(CLoadedDriver::Worker().StopEvent()));
    EXPECT_FALSE(platform::TestEvent(CLoadedDriver::Worker().QuitEvent()));
    EXPECT_EQ(QueueCount(), 0);
    EXPECT_EQ(d.m_line.BadHandleCalls(), 0u);
}

class MisuseTest : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(MisuseTest, AnswersAsDecidedAndLeavesTheDriverSound) {
    CLoadedDriver d;
    ASSERT_TRUE(d.Loaded());
    MisuseEnv env{kLinked, d.Window()};
    GetParam().run(env);
    ExpectAtRest(d);
    misuse::NormalSession(env);
    ExpectAtRest(d);
}

INSTANTIATE_TEST_SUITE_P(Table, MisuseTest, ::testing::ValuesIn(misuse::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// With points waiting, refused requests take none of them.
TEST(Misuse, RefusedPacketRequestsLeaveQueuedPointsAlone) {
    CLoadedDriver d;
    ASSERT_TRUE(d.Loaded());
    ScriptFrames(d.m_line, 2001, 1, {{10, 10, 50}, {11, 11, 50}, {12, 12, 50}, {13, 13, 50}});
    LOGCONTEXTA ctx = misuse::Context();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(
        WaitUntil([] { return PacketQueue().Count() == 4; }));  // three points and the pen-up
    misuse::Buffer buf;
    EXPECT_EQ(WTPacketsGet(h, 0, buf.Data()), 0);
    EXPECT_EQ(WTPacketsGet(h, INT_MIN, buf.Data()), 0);
    EXPECT_EQ(WTPacketsGet(h, 3, nullptr), 0);
    EXPECT_EQ(WTPacket(h, 0, nullptr), 0);
    EXPECT_TRUE(buf.Untouched());
    EXPECT_EQ(PacketQueue().Count(), 4);
    // A stale handle still fetches from the one queue.
    LOGCONTEXTA other = misuse::Context();
    HCTX newer = WTOpenA(d.Window(), &other, 0);
    EXPECT_EQ(WTPacketsGet(h, 2, buf.Data()), 2);
    EXPECT_EQ(WTClose(newer), 1);
    ExpectAtRest(d);
}

// Unloading with the context open and the pad streaming: the worker is
// ended, the queued points are deleted (ASan would report them), and the
// driver loads again.
TEST(Misuse, UnloadWhileOpenAndStreaming) {
    for (int round = 0; round < 3; ++round) {
        CLoadedDriver d;
        ASSERT_TRUE(d.Loaded());
        d.m_line.SetIdleWaitMs(20);
        std::vector<PenSample> stroke;
        for (int i = 0; i < 200; ++i) stroke.push_back({i, -i, 40 + i % 50});
        ScriptFrames(d.m_line, 2001, 1, stroke);
        // Mid-stream: a hundred frames in, a hundred to come.
        d.m_serial.HoldBeforeByte(1000);
        LOGCONTEXTA ctx = misuse::Context();
        ASSERT_NE(WTOpenA(d.Window(), &ctx, 1), nullptr);
        ASSERT_TRUE(d.m_serial.WaitUntilHeld());
        EXPECT_GT(PacketQueue().Count(), 50);
        d.m_serial.Release();
        DriverUnload();
        EXPECT_FALSE(DriverIsLoaded());
        EXPECT_EQ(InProcessWorker(), nullptr);
        EXPECT_FALSE(d.m_line.IsOpen());
        EXPECT_EQ(d.m_clock.PeriodDepth(), 0);
    }
}

}  // namespace
