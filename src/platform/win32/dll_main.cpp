// The DLL entry: process attach loads the driver, process detach unloads it.
#include <windows.h>
#include <pthread.h>

#include "core/module.h"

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

void NoteRuntimeRecord() {
    g_loadingThread = GetCurrentThreadId();
    g_runtimeEvent = static_cast<HANDLE>(pthread_getevent());
    g_runtimeThread = static_cast<HANDLE>(pthread_gethandle(pthread_self()));
}

void ForgetRuntimeRecord() {
    g_loadingThread = 0;
    g_runtimeEvent = nullptr;
    g_runtimeThread = nullptr;
}

void ReleaseRuntimeRecord() {
    if (g_runtimeEvent) CloseHandle(g_runtimeEvent);
    if (g_runtimeThread) CloseHandle(g_runtimeThread);
    ForgetRuntimeRecord();
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        // The load fails when the process's local heap cannot spare a small
        // block, as the framework's DLL entry checks.
        HLOCAL probe = LocalAlloc(LMEM_FIXED, 8192);
        if (!probe) return FALSE;
        LocalFree(probe);
        NoteRuntimeRecord();
        return DriverLoad() ? TRUE : FALSE;
    }
    case DLL_PROCESS_DETACH:
        DriverUnload();
        // At process exit (reserved not null) nothing needs giving back.
        if (!reserved) ReleaseRuntimeRecord();
        return TRUE;
    case DLL_THREAD_DETACH:
        if (GetCurrentThreadId() == g_loadingThread) ForgetRuntimeRecord();
        return TRUE;
    default:
        return TRUE;
    }
}
