// Events, threads and the lock on POSIX threads.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/platform.h"

struct platform::EventObject {
    bool signalled = false;
};

struct platform::ThreadObject {
    pthread_t thread{};
    ThreadProc proc = nullptr;
    void* arg = nullptr;
    std::atomic<bool> running{true};
    std::atomic<int> priority{kPriorityNormal};
    std::atomic<int> refs{2};  // the handle and the running thread
    bool joined = false;
};

struct platform::LockObject {
    std::mutex m;
};

namespace platform {
namespace {

// One mutex and condition for all events keeps "wait for any of three"
// simple and exact; the driver has four events.
std::mutex& EventMutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& EventCondition() {
    static std::condition_variable cv;
    return cv;
}

void ReleaseThreadObject(ThreadObject* t) {
    if (t->refs.fetch_sub(1) == 1) delete t;
}

void* ThreadMain(void* p) {
    auto* t = static_cast<ThreadObject*>(p);
    t->proc(t->arg);
    t->running.store(false, std::memory_order_release);
    ReleaseThreadObject(t);
    return nullptr;
}

}  // namespace

Event CreateManualResetEvent() { return new (std::nothrow) EventObject; }

void SetEvent(Event e) {
    {
        std::lock_guard<std::mutex> g(EventMutex());
        e->signalled = true;
    }
    EventCondition().notify_all();
}

void ResetEvent(Event e) {
    std::lock_guard<std::mutex> g(EventMutex());
    e->signalled = false;
}

bool TestEvent(Event e) {
    std::lock_guard<std::mutex> g(EventMutex());
    return e->signalled;
}

int WaitAny(Event e0, Event e1, Event e2) {
    if (!e0 || !e1 || !e2) return -1;
    std::unique_lock<std::mutex> lk(EventMutex());
    for (;;) {
        if (e0->signalled) return 0;
        if (e1->signalled) return 1;
        if (e2->signalled) return 2;
        EventCondition().wait(lk);
    }
}

void CloseEvent(Event e) { delete e; }

Thread StartThread(ThreadProc proc, void* arg) {
    auto* t = new (std::nothrow) ThreadObject;
    if (!t) return nullptr;
    t->proc = proc;
    t->arg = arg;
    if (pthread_create(&t->thread, nullptr, &ThreadMain, t) != 0) {
        delete t;
        return nullptr;
    }
    return t;
}

bool IsThreadRunning(Thread t) { return t && t->running.load(std::memory_order_acquire); }

// Priorities are recorded only: an unprivileged process cannot raise them,
// and the handshake does not depend on them.
int GetThreadPriority(Thread t) { return t ? t->priority.load() : kPriorityNormal; }
void SetThreadPriority(Thread t, int priority) {
    if (t) t->priority.store(priority);
}

void TerminateThread(Thread t) {
    if (!t || !t->running.load()) return;
    pthread_cancel(t->thread);
}

void JoinThread(Thread t) {
    if (!t || t->joined) return;
    pthread_join(t->thread, nullptr);
    t->joined = true;
}

void CloseThread(Thread t) {
    if (!t) return;
    if (!t->joined) pthread_detach(t->thread);
    ReleaseThreadObject(t);
}

Lock CreateLock() { return new (std::nothrow) LockObject; }
void AcquireLock(Lock l) { l->m.lock(); }
void ReleaseLock(Lock l) { l->m.unlock(); }
void DestroyLock(Lock l) { delete l; }

}  // namespace platform
