// Loading and unloading the module: the state a fresh load leaves, what
// unloading takes down, and a load refused when an event cannot be made.
#include "entry/module.h"

#include <gtest/gtest.h>

#include "core/driver_state.h"
#include "core/line_list.h"
#include "platform/services.h"
#include "support/fake_registry.h"
#include "unit/core/counted_line.h"

namespace {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { CCountedLine::s_deleted = 0; }
    void TearDown() override {
        platform::FailNthEventCreation(0);
        DriverUnload();
        EXPECT_EQ(m_registry.OpenHandles(), 0u) << "a registry key was left open";
    }

    static void ExpectNoEvents() {
        EXPECT_EQ(g_DriverState.hRequestEvent, nullptr);
        EXPECT_EQ(g_DriverState.hRunEvent, nullptr);
        EXPECT_EQ(g_DriverState.hStopEvent, nullptr);
        EXPECT_EQ(g_DriverState.hQuitEvent, nullptr);
    }

    CFakeRegistry m_registry;  // empty: every setting takes its default
    CRegistryInstall m_install{&m_registry};
};

TEST_F(ModuleTest, EachLoadBuildsTheSameFreshState) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(DriverLoad());
        EXPECT_TRUE(DriverIsLoaded());
        const platform::Event events[] = {g_DriverState.hRequestEvent, g_DriverState.hRunEvent,
                                          g_DriverState.hStopEvent, g_DriverState.hQuitEvent};
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(events[i], nullptr);
            EXPECT_FALSE(platform::TestEvent(events[i])) << "created signalled";
            for (int j = 0; j < i; ++j) EXPECT_NE(events[i], events[j]);
        }
        // Manual reset: a test does not consume the signal.
        platform::SetEvent(g_DriverState.hRunEvent);
        EXPECT_TRUE(platform::TestEvent(g_DriverState.hRunEvent));
        EXPECT_TRUE(platform::TestEvent(g_DriverState.hRunEvent));

        EXPECT_EQ(g_DriverState.pQueue, &PacketQueue());
        EXPECT_EQ(PacketQueue().Count(), 0);
        EXPECT_EQ(g_DriverState.bQuit, 0);
        EXPECT_EQ(g_DriverState.hOwnerWnd.load(), nullptr);
        EXPECT_EQ(OpenContext.load(), nullptr);
        EXPECT_EQ(g_pWorkerThread, nullptr);  // loading starts no thread
        EXPECT_EQ(g_bPenUp.load(), 1);

        // Leave traces that the next load must not inherit.
        g_bPenUp.store(0);
        g_DriverState.bQuit = 1;
        PacketQueue().Append(new CCountedLine(1, 2));

        DriverUnload();
        EXPECT_FALSE(DriverIsLoaded());
        ExpectNoEvents();
    }
}

TEST_F(ModuleTest, UnloadDeletesEveryQueuedPoint) {
    ASSERT_TRUE(DriverLoad());
    for (int i = 0; i < 27; ++i) PacketQueue().Append(new CCountedLine(i, i));
    DriverUnload();
    EXPECT_EQ(CCountedLine::s_deleted, 27);
    EXPECT_EQ(PacketQueueIfBuilt(), nullptr);  // the queue and its lock are gone too
}

TEST_F(ModuleTest, UnloadWithoutLoadAndSecondLoadAreHarmless) {
    DriverUnload();
    EXPECT_FALSE(DriverIsLoaded());
    ASSERT_TRUE(DriverLoad());
    const platform::Event request = g_DriverState.hRequestEvent;
    PacketQueue().Append(new CCountedLine(1, 1));
    EXPECT_TRUE(DriverLoad());  // already loaded: nothing is rebuilt
    EXPECT_EQ(g_DriverState.hRequestEvent, request);
    EXPECT_EQ(PacketQueue().Count(), 1);
}

TEST_F(ModuleTest, LoadFailsWhenAnyEventCannotBeCreated) {
    for (int nth = 1; nth <= 4; ++nth) {
        SCOPED_TRACE(nth);
        platform::FailNthEventCreation(nth);
        EXPECT_FALSE(DriverLoad());
        EXPECT_FALSE(DriverIsLoaded());
        // The events that were made are closed again (the leak checker of
        // the sanitizer build sees any that is not), and the queue is gone.
        ExpectNoEvents();
        EXPECT_EQ(PacketQueueIfBuilt(), nullptr);
    }
    // The hook fires once: the next load is a normal one.
    ASSERT_TRUE(DriverLoad());
    EXPECT_NE(g_DriverState.hQuitEvent, nullptr);
}

}  // namespace
