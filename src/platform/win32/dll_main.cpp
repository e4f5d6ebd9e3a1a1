// The DLL entry: process attach loads the driver, process detach unloads it.
#include <windows.h>

#include "core/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        // The load fails when the process's local heap cannot spare a small
        // block, as the framework's DLL entry checks.
        HLOCAL probe = LocalAlloc(LMEM_FIXED, 8192);
        if (!probe) return FALSE;
        LocalFree(probe);
        return DriverLoad() ? TRUE : FALSE;
    }
    case DLL_PROCESS_DETACH:
        DriverUnload();
        return TRUE;
    default:
        return TRUE;
    }
}
