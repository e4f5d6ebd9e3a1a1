// Events, threads and the lock on Win32.
#include <windows.h>

#include <atomic>
#include <new>

#include "platform/services.h"

struct platform::ThreadObject {
    HANDLE handle = nullptr;
    ThreadProc proc = nullptr;
    void* arg = nullptr;
    // Set as the thread's last act in our code. While the loader lock is
    // held (FreeLibrary with a worker still running) a returning thread
    // cannot finish ExitThread, so its exit code stays STILL_ACTIVE; this
    // flag lets the driver see that the worker is done all the same.
    std::atomic<bool> finished{false};
    std::atomic<int> refs{2};  // the handle and the running thread
};

struct platform::LockObject {
    CRITICAL_SECTION cs;
};

namespace platform {
namespace {

HANDLE EventHandle(Event e) { return reinterpret_cast<HANDLE>(e); }

void ReleaseThreadObject(ThreadObject* t) {
    if (t->refs.fetch_sub(1) == 1) delete t;
}

DWORD WINAPI ThreadMain(LPVOID p) {
    auto* t = static_cast<ThreadObject*>(p);
    DWORD code = t->proc(t->arg);
    t->finished.store(true, std::memory_order_release);
    ReleaseThreadObject(t);
    // Leave through kernel32 straight away, so that nothing of this module
    // runs once the flag is seen.
    ExitThread(code);
}

}  // namespace

Event CreateManualResetEvent() {
    if (EventCreationRefused()) return nullptr;
    return reinterpret_cast<Event>(CreateEventA(nullptr, TRUE, FALSE, nullptr));
}
void SetEvent(Event e) { ::SetEvent(EventHandle(e)); }
void ResetEvent(Event e) { ::ResetEvent(EventHandle(e)); }
bool TestEvent(Event e) { return WaitForSingleObject(EventHandle(e), 0) == WAIT_OBJECT_0; }

int WaitAny(Event e0, Event e1, Event e2) {
    HANDLE list[3] = {EventHandle(e0), EventHandle(e1), EventHandle(e2)};
    DWORD r = WaitForMultipleObjects(3, list, FALSE, INFINITE);
    if (r < WAIT_OBJECT_0 + 3) return static_cast<int>(r - WAIT_OBJECT_0);
    return -1;
}

int WaitEitherFor(Event e0, Event e1, std::uint32_t ms) {
    HANDLE list[2];
    int index[2];
    DWORD n = 0;
    if (e0) {
        list[n] = EventHandle(e0);
        index[n++] = 0;
    }
    if (e1) {
        list[n] = EventHandle(e1);
        index[n++] = 1;
    }
    if (n == 0) {
        ::Sleep(ms);
        return -1;
    }
    DWORD r = WaitForMultipleObjects(n, list, FALSE, ms);
    if (r < WAIT_OBJECT_0 + n) return index[r - WAIT_OBJECT_0];
    return -1;
}

void CloseEvent(Event e) { CloseHandle(EventHandle(e)); }

Thread StartThread(ThreadProc proc, void* arg) {
    auto* t = new (std::nothrow) ThreadObject;
    if (!t) return nullptr;
    t->proc = proc;
    t->arg = arg;
    t->handle = CreateThread(nullptr, 0, &ThreadMain, t, 0, nullptr);
    if (!t->handle) {
        delete t;
        return nullptr;
    }
    return t;
}

bool IsThreadRunning(Thread t) {
    if (!t) return false;
    if (t->finished.load(std::memory_order_acquire)) return false;
    DWORD code = 0;
    if (!GetExitCodeThread(t->handle, &code)) return false;
    return code == STILL_ACTIVE;
}

// A null thread is ignored, as the POSIX layer does.
int GetThreadPriority(Thread t) { return t ? ::GetThreadPriority(t->handle) : kPriorityNormal; }
void SetThreadPriority(Thread t, int priority) {
    if (t) ::SetThreadPriority(t->handle, priority);
}
void TerminateThread(Thread t) {
    if (t) ::TerminateThread(t->handle, 0);
}

void JoinThread(Thread t) {
    if (t) WaitForSingleObject(t->handle, INFINITE);
}

void CloseThread(Thread t) {
    if (!t) return;
    CloseHandle(t->handle);
    // A thread ended by force never drops its reference; its object is
    // then kept, which is the lesser harm.
    ReleaseThreadObject(t);
}

Lock CreateLock() {
    auto* l = new (std::nothrow) LockObject;
    if (l) InitializeCriticalSection(&l->cs);
    return l;
}
// The lock's own implementation: the critical section is what holds it.
void AcquireLock(Lock l) NO_THREAD_SAFETY_ANALYSIS { EnterCriticalSection(&l->cs); }
void ReleaseLock(Lock l) NO_THREAD_SAFETY_ANALYSIS { LeaveCriticalSection(&l->cs); }
void DestroyLock(Lock l) {
    if (!l) return;
    DeleteCriticalSection(&l->cs);
    delete l;
}

}  // namespace platform
