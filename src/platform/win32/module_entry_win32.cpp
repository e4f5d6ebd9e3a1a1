// The DLL entry's operating-system steps on Win32.
#include <windows.h>
#include <pthread.h>

#include "platform/platform.h"

namespace {

// The C++ run time linked into this DLL (winpthreads) keeps a record of each
// thread that runs its code, holding an event and a duplicate of the
// thread's handle, and releases it only when that thread ends. The thread
// that loads the library normally outlives it, so every load and FreeLibrary
// would leave that pair behind. Note the loading thread's pair at load and
// close it at unload, unless the thread ended first (the run time closed
// them then).
DWORD g_loadingThread = 0;
HANDLE g_runtimeEvent = nullptr;
HANDLE g_runtimeThread = nullptr;

void ForgetRuntimeRecord() {
    g_loadingThread = 0;
    g_runtimeEvent = nullptr;
    g_runtimeThread = nullptr;
}

}  // namespace

bool platform::LocalHeapCanSpare(std::uint32_t bytes) {
    HLOCAL probe = LocalAlloc(LMEM_FIXED, bytes);
    if (!probe) return false;
    LocalFree(probe);
    return true;
}

void platform::NoteLoadingThreadRecord() {
    g_loadingThread = GetCurrentThreadId();
    g_runtimeEvent = static_cast<HANDLE>(pthread_getevent());
    g_runtimeThread = static_cast<HANDLE>(pthread_gethandle(pthread_self()));
}

void platform::ThreadDetaching() {
    if (GetCurrentThreadId() == g_loadingThread) ForgetRuntimeRecord();
}

void platform::ReleaseLoadingThreadRecord() {
    if (g_runtimeEvent) CloseHandle(g_runtimeEvent);
    if (g_runtimeThread) CloseHandle(g_runtimeThread);
    ForgetRuntimeRecord();
}
