// One-time initialisation for the run time linked into the DLL.
//
// The DLL links the C++ and unwinder run time statically, and with it the
// thread run time (winpthreads). Its pthread_once makes a record of the
// calling thread the first time that thread calls it, and such a record is
// never given back to the heap: it stays on that copy of the run time's own
// free list, which goes away with the image when the DLL is freed. The
// unwinder calls pthread_once at every load on the loading thread (32-bit
// images register their unwind tables when they load), so each
// LoadLibrary/FreeLibrary of the driver left a record (and the mutexes made
// for it) behind.
//
// The DLL is linked with --wrap=pthread_once, so that every call to it from
// the run time comes here: the same once semantics on the process's own
// interlocked operations, with no per-thread record. The run time's own
// done value (1) is kept, so a once object reads the same either way.
#include <windows.h>

#include <cerrno>

namespace {

constexpr LONG kNotRun = 0;  // PTHREAD_ONCE_INIT
constexpr LONG kDone = 1;
constexpr LONG kRunning = 2;

}  // namespace

extern "C" int __wrap_pthread_once(volatile LONG* once, void (*init)(void)) {
    if (once == nullptr || init == nullptr) return EINVAL;
    if (InterlockedCompareExchange(once, kRunning, kNotRun) == kNotRun) {
        init();
        InterlockedExchange(once, kDone);
        return 0;
    }
    // Another thread runs the initialiser: the run time's initialisers are
    // short (a mutex or a key), so yielding until it is done costs nothing.
    while (InterlockedCompareExchange(once, kDone, kDone) != kDone) Sleep(0);
    return 0;
}
