// Events, threads and the lock on POSIX threads.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/services.h"

struct platform::EventObject {
    bool signalled = false;
};

struct platform::ThreadObject {
    pthread_t thread{};
    ThreadProc proc = nullptr;
    void* arg = nullptr;
    std::atomic<bool> running{true};
    std::atomic<int> priority{kPriorityNormal};
    std::atomic<int> refs{2};         // the handle and the running thread
    std::atomic<bool> parked{false};  // ended by TerminateThread
    bool joined = false;
};

struct platform::LockObject {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
};

namespace platform {
namespace {

// TerminateThread has no POSIX counterpart that is safe in C++: cancelling
// unwinds the stack through code that may not be unwound (noexcept waits,
// the sanitizers' bookkeeping). Instead the thread is stopped where it is:
// a signal handler parks it for good, and it never runs the driver's code
// again. Like a terminated Win32 thread, it keeps what it held, except that
// it is never parked while it holds the events' mutex or the queue's lock
// (that would block every other thread): it parks as it lets go of them.
thread_local ThreadObject* t_self = nullptr;
thread_local volatile sig_atomic_t t_locksHeld = 0;
thread_local volatile sig_atomic_t t_parkPending = 0;

int TerminateSignal() { return SIGRTMIN + 5; }

[[noreturn]] void Park() {
    if (ThreadObject* self = t_self) {
        self->parked.store(true, std::memory_order_release);
        self->running.store(false, std::memory_order_release);
    }
    for (;;) pause();
}

void OnTerminateSignal(int) {
    if (t_locksHeld > 0)
        t_parkPending = 1;
    else
        Park();
}

pthread_once_t g_parkOnce = PTHREAD_ONCE_INIT;
void InstallParkHandler() {
    struct sigaction sa {};
    sa.sa_handler = &OnTerminateSignal;
    sigfillset(&sa.sa_mask);
    sigaction(TerminateSignal(), &sa, nullptr);
}

// Counted before the lock is taken and after it is let go, so that a signal
// in between never parks a thread that holds it.
void NoteLockTaken() { t_locksHeld = t_locksHeld + 1; }
void NoteLockReleased() {
    t_locksHeld = t_locksHeld - 1;
    if (t_locksHeld == 0 && t_parkPending) Park();
}

// One mutex and condition for all events keeps "wait for any of three"
// simple and exact; the driver has four events.
pthread_mutex_t g_eventMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_eventCondition = PTHREAD_COND_INITIALIZER;

class CEventLock {
public:
    CEventLock() {
        NoteLockTaken();
        pthread_mutex_lock(&g_eventMutex);
    }
    ~CEventLock() {
        pthread_mutex_unlock(&g_eventMutex);
        NoteLockReleased();
    }
    CEventLock(const CEventLock&) = delete;
    CEventLock& operator=(const CEventLock&) = delete;
};

void ReleaseThreadObject(ThreadObject* t) {
    if (t->refs.fetch_sub(1) == 1) delete t;
}

// Marks the thread finished and drops its reference when the procedure
// returns.
class CThreadExit {
public:
    explicit CThreadExit(ThreadObject* t) : m_t(t) {}
    ~CThreadExit() {
        m_t->running.store(false, std::memory_order_release);
        ReleaseThreadObject(m_t);
    }
    CThreadExit(const CThreadExit&) = delete;
    CThreadExit& operator=(const CThreadExit&) = delete;

private:
    ThreadObject* m_t;
};

void* ThreadMain(void* p) {
    auto* t = static_cast<ThreadObject*>(p);
    t_self = t;
    CThreadExit exit(t);
    t->proc(t->arg);
    return nullptr;
}

void SleepOneMs() {
    timespec ts{0, 1000000L};
    nanosleep(&ts, nullptr);
}

}  // namespace

// Null handles are ignored, as the Win32 calls ignore an invalid handle.
Event CreateManualResetEvent() {
    if (EventCreationRefused()) return nullptr;
    return new (std::nothrow) EventObject;
}

void SetEvent(Event e) {
    if (!e) return;
    {
        CEventLock lock;
        e->signalled = true;
    }
    pthread_cond_broadcast(&g_eventCondition);
}

void ResetEvent(Event e) {
    if (!e) return;
    CEventLock lock;
    e->signalled = false;
}

bool TestEvent(Event e) {
    if (!e) return false;
    CEventLock lock;
    return e->signalled;
}

int WaitAny(Event e0, Event e1, Event e2) {
    if (!e0 || !e1 || !e2) return -1;
    CEventLock lock;
    for (;;) {
        if (e0->signalled) return 0;
        if (e1->signalled) return 1;
        if (e2->signalled) return 2;
        // A terminate that arrived while waiting: leave the lock, and park
        // on the way out (TerminateThread wakes the waiters to get here).
        if (t_parkPending) return -1;
        pthread_cond_wait(&g_eventCondition, &g_eventMutex);
    }
}

int WaitEitherFor(Event e0, Event e1, std::uint32_t ms) {
    // The events' condition runs on the wall clock (its default).
    timespec end{};
    clock_gettime(CLOCK_REALTIME, &end);
    end.tv_sec += static_cast<time_t>(ms / 1000);
    end.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (end.tv_nsec >= 1000000000L) {
        end.tv_sec += 1;
        end.tv_nsec -= 1000000000L;
    }
    CEventLock lock;
    for (;;) {
        if (e0 && e0->signalled) return 0;
        if (e1 && e1->signalled) return 1;
        if (t_parkPending) return -1;
        if (pthread_cond_timedwait(&g_eventCondition, &g_eventMutex, &end) == ETIMEDOUT) {
            if (e0 && e0->signalled) return 0;
            if (e1 && e1->signalled) return 1;
            return -1;
        }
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
    if (!t || !t->running.load(std::memory_order_acquire)) return;
    pthread_once(&g_parkOnce, &InstallParkHandler);
    if (pthread_kill(t->thread, TerminateSignal()) != 0) return;
    // Wait (bounded) until the thread is parked, so that the caller may
    // release what it used; wake event waiters meanwhile, since a thread
    // in WaitAny parks only once it is woken. The signal is sent again now
    // and then: under ThreadSanitizer a signal that lands while the thread
    // is inside the run time is only held back, and a thread that then
    // blocks in a long sleep would never see it.
    for (int i = 0; i < 2000 && !t->parked.load(std::memory_order_acquire) &&
                    t->running.load(std::memory_order_acquire);
         ++i) {
        if (i % 10 == 9) pthread_kill(t->thread, TerminateSignal());
        pthread_cond_broadcast(&g_eventCondition);
        SleepOneMs();
    }
}

void JoinThread(Thread t) {
    // A parked thread never ends: it is as good as joined.
    if (!t || t->joined || t->parked.load(std::memory_order_acquire)) return;
    pthread_join(t->thread, nullptr);
    t->joined = true;
}

void CloseThread(Thread t) {
    if (!t) return;
    if (!t->joined) pthread_detach(t->thread);
    ReleaseThreadObject(t);
}

Lock CreateLock() { return new (std::nothrow) LockObject; }
// The lock's own implementation: the system's mutex is what holds it.
void AcquireLock(Lock l) NO_THREAD_SAFETY_ANALYSIS {
    NoteLockTaken();
    pthread_mutex_lock(&l->m);
}
void ReleaseLock(Lock l) NO_THREAD_SAFETY_ANALYSIS {
    pthread_mutex_unlock(&l->m);
    NoteLockReleased();
}
void DestroyLock(Lock l) {
    if (!l) return;
    pthread_mutex_destroy(&l->m);
    delete l;
}

}  // namespace platform
