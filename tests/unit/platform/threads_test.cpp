// Worker threads: start with one argument, still running, priorities,
// terminate and close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace {

struct Job {
    platform::Event go = platform::CreateManualResetEvent();
    std::atomic<void*> arg{nullptr};
    std::atomic<bool> waiting{false};
    std::atomic<bool> done{false};
    ~Job() { platform::CloseEvent(go); }
};

// Waits for `go`, then ends.
unsigned WaitForGo(void* p) {
    auto* job = static_cast<Job*>(p);
    job->arg = p;
    job->waiting = true;
    platform::WaitAny(job->go, job->go, job->go);
    job->done = true;
    return 7;
}

// Blocks in a long sleep; only TerminateThread ends it in time.
unsigned SleepLong(void* p) {
    static_cast<Job*>(p)->waiting = true;
    platform::Clock().Sleep(600000);
    static_cast<Job*>(p)->done = true;
    return 0;
}

void WaitUntil(const std::atomic<bool>& flag) {
    for (int i = 0; i < 10000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(flag.load()) << "the thread never got there";
}

TEST(ThreadsTest, RunsTheProcedureWithItsArgumentUntilItReturns) {
    Job job;
    platform::Thread t = platform::StartThread(&WaitForGo, &job);
    ASSERT_NE(t, nullptr);
    WaitUntil(job.waiting);
    EXPECT_EQ(job.arg.load(), &job);
    EXPECT_TRUE(platform::IsThreadRunning(t));
    platform::SetEvent(job.go);
    platform::JoinThread(t);
    EXPECT_TRUE(job.done.load());
    EXPECT_FALSE(platform::IsThreadRunning(t));
    platform::CloseThread(t);
}

TEST(ThreadsTest, PriorityCanBeRaisedAndGivenBack) {
    Job job;
    platform::Thread t = platform::StartThread(&WaitForGo, &job);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(platform::GetThreadPriority(t), platform::kPriorityNormal);
    platform::SetThreadPriority(t, platform::kPriorityTimeCritical);
    EXPECT_EQ(platform::GetThreadPriority(t), platform::kPriorityTimeCritical);
    platform::SetThreadPriority(t, platform::kPriorityNormal);
    EXPECT_EQ(platform::GetThreadPriority(t), platform::kPriorityNormal);
    platform::SetEvent(job.go);
    platform::JoinThread(t);
    platform::CloseThread(t);
}

TEST(ThreadsTest, TerminateEndsABlockedThread) {
    // Blocked on an event that nobody sets, and in a long sleep.
    for (platform::ThreadProc proc : {&WaitForGo, &SleepLong}) {
        Job job;
        platform::Thread t = platform::StartThread(proc, &job);
        ASSERT_NE(t, nullptr);
        WaitUntil(job.waiting);
        platform::TerminateThread(t);
        platform::JoinThread(t);
        EXPECT_FALSE(platform::IsThreadRunning(t));
        EXPECT_FALSE(job.done.load()) << "the procedure ran to its end";
        platform::CloseThread(t);
        platform::TerminateThread(nullptr);  // harmless
    }
}

#if !defined(_WIN32)
// Natively a terminated thread is never stopped while it holds the queue's
// lock or the events' mutex, so that the others can go on. (A Win32 thread
// ended inside a critical section leaves it taken: the driver terminates
// only a worker that has not ended in ten seconds, and accepts that.)
struct Spinner {
    platform::Lock lock = platform::CreateLock();
    platform::Event e = platform::CreateManualResetEvent();
    std::atomic<bool> waiting{false};
    std::atomic<bool> done{false};
    long rounds = 0;
    ~Spinner() {
        platform::DestroyLock(lock);
        platform::CloseEvent(e);
    }
};

unsigned SpinOnLocks(void* p) {
    auto* s = static_cast<Spinner*>(p);
    s->waiting = true;
    for (;;) {
        platform::LockGuard guard(s->lock);
        ++s->rounds;
        platform::SetEvent(s->e);
        platform::ResetEvent(s->e);
    }
}

TEST(ThreadsTest, TerminatedThreadLetsGoOfItsLocks) {
    for (int round = 0; round < 20; ++round) {
        Spinner spinner;
        platform::Thread t = platform::StartThread(&SpinOnLocks, &spinner);
        ASSERT_NE(t, nullptr);
        WaitUntil(spinner.waiting);
        platform::TerminateThread(t);
        EXPECT_FALSE(platform::IsThreadRunning(t));
        {
            platform::LockGuard guard(spinner.lock);  // would hang if still held
            EXPECT_GT(spinner.rounds, 0);
        }
        platform::SetEvent(spinner.e);
        EXPECT_TRUE(platform::TestEvent(spinner.e));
        platform::CloseThread(t);
    }
}
#endif

TEST(ThreadsTest, ClosingDoesNotWaitAndTheThreadStillFinishes) {
    Job job;
    platform::Thread t = platform::StartThread(&WaitForGo, &job);
    ASSERT_NE(t, nullptr);
    WaitUntil(job.waiting);
    platform::CloseThread(t);  // returns at once: the thread is still waiting
    EXPECT_FALSE(job.done.load());
    platform::SetEvent(job.go);
    WaitUntil(job.done);
    // Let the thread leave its procedure before job goes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(ThreadsTest, NullThreadIsNotRunning) {
    EXPECT_FALSE(platform::IsThreadRunning(nullptr));
    EXPECT_EQ(platform::GetThreadPriority(nullptr), platform::kPriorityNormal);
    platform::SetThreadPriority(nullptr, platform::kPriorityTimeCritical);
    platform::CloseThread(nullptr);
}

}  // namespace
