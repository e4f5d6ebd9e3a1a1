// Loading and unloading the module: the state a fresh load leaves, what
// unloading takes down, and a load refused when an event cannot be made.
#include "entry/module.h"

#include <gtest/gtest.h>

#include <memory>

#include "acquisition/acquisition_worker.h"
#include "core/driver.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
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

    // The driver object, and with it the worker and its events, is gone.
    static void ExpectNoEvents() {
        EXPECT_EQ(LoadedDriver(), nullptr);
        EXPECT_EQ(InProcessWorker(), nullptr);
    }

    CFakeRegistry m_registry;  // empty: every setting takes its default
    CRegistryInstall m_install{&m_registry};
};

TEST_F(ModuleTest, EachLoadBuildsTheSameFreshState) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(DriverLoad());
        EXPECT_TRUE(DriverIsLoaded());
        const platform::Event events[] = {
            InProcessWorker()->RequestEvent(), InProcessWorker()->RunEvent(),
            InProcessWorker()->StopEvent(), InProcessWorker()->QuitEvent()};
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(events[i], nullptr);
            EXPECT_FALSE(platform::TestEvent(events[i])) << "created signalled";
            for (int j = 0; j < i; ++j) EXPECT_NE(events[i], events[j]);
        }
        // Manual reset: a test does not consume the signal.
        platform::SetEvent(InProcessWorker()->RunEvent());
        EXPECT_TRUE(platform::TestEvent(InProcessWorker()->RunEvent()));
        EXPECT_TRUE(platform::TestEvent(InProcessWorker()->RunEvent()));

        EXPECT_EQ(LoadedDriver()->Contexts().OpenCount(), 0u);
        EXPECT_EQ(LoadedDriver()->Contexts().Current(), nullptr);
        EXPECT_EQ(InProcessWorker()->Thread(), nullptr);  // loading starts no thread
        EXPECT_EQ(InProcessWorker()->PenUp(), 1);

        // Leave traces that the next load must not inherit.
        ContextRef c =
            LoadedDriver()->Contexts().Open(ClassicPolicy(), nullptr, LOGCONTEXTA{}, true);
        c->Queue().Append(new CCountedLine(1, 2));

        DriverUnload();
        EXPECT_FALSE(DriverIsLoaded());
        ExpectNoEvents();
    }
}

// Every context's queue goes with the driver, points and all.
TEST_F(ModuleTest, UnloadDeletesEveryQueuedPoint) {
    ASSERT_TRUE(DriverLoad());
    std::weak_ptr<CContext> watch;
    for (const CProfilePolicy* policy : {&ClassicPolicy(), &StandardPolicy(), &StandardPolicy()}) {
        ContextRef c = LoadedDriver()->Contexts().Open(*policy, nullptr, LOGCONTEXTA{}, true);
        for (int i = 0; i < 9; ++i) c->Queue().Append(new CCountedLine(i, i));
        watch = c;
    }
    DriverUnload();
    EXPECT_EQ(CCountedLine::s_deleted, 27);
    EXPECT_TRUE(watch.expired());  // the contexts and their queues are gone too
}

TEST_F(ModuleTest, UnloadWithoutLoadAndSecondLoadAreHarmless) {
    DriverUnload();
    EXPECT_FALSE(DriverIsLoaded());
    ASSERT_TRUE(DriverLoad());
    const platform::Event request = InProcessWorker()->RequestEvent();
    ContextRef c = LoadedDriver()->Contexts().Open(ClassicPolicy(), nullptr, LOGCONTEXTA{}, true);
    c->Queue().Append(new CCountedLine(1, 1));
    EXPECT_TRUE(DriverLoad());  // already loaded: nothing is rebuilt
    EXPECT_EQ(InProcessWorker()->RequestEvent(), request);
    EXPECT_EQ(LoadedDriver()->Contexts().Current(), c);
    EXPECT_EQ(c->Queue().Count(), 1);
}

TEST_F(ModuleTest, LoadFailsWhenAnyEventCannotBeCreated) {
    for (int nth = 1; nth <= 5; ++nth) {
        SCOPED_TRACE(nth);
        platform::FailNthEventCreation(nth);
        EXPECT_FALSE(DriverLoad());
        EXPECT_FALSE(DriverIsLoaded());
        // The events that were made are closed again (the leak checker of
        // the sanitizer build sees any that is not), and the driver is gone.
        ExpectNoEvents();
    }
    // The hook fires once: the next load is a normal one.
    ASSERT_TRUE(DriverLoad());
    EXPECT_NE(InProcessWorker()->QuitEvent(), nullptr);
}

}  // namespace
