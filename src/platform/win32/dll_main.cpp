// The DLL entry: process attach loads the driver, process detach unloads it.
#include <windows.h>

#include "core/module.h"

// The C++ run time's clean-up of what it allocates once for the whole module
// (the emergency pool for exceptions, about 4.5 KB). It is normally left to
// the end of the process, so a library that is loaded and freed again would
// leave one pool behind at every FreeLibrary.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

// The run time linked into this DLL (winpthreads, the C++ exception state)
// keeps a record of each thread that runs its code - an event, a duplicate
// of the thread's handle, its thread-specific values - and releases it from
// its TLS callbacks when that thread ends. The thread that frees the library
// normally outlives it, so every load and FreeLibrary would leave its record
// behind (about 4 KB with the handles). Tell this module's callbacks that the
// thread is leaving, as the loader would when it ends.
void ReleaseThreadRecords(HINSTANCE self) {
    // The module handle is the address of the loaded image.
    auto* base = reinterpret_cast<unsigned char*>(self);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    if (dir.VirtualAddress == 0) return;
    const auto* tls = reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + dir.VirtualAddress);
    auto* callback = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(tls->AddressOfCallBacks);
    for (; callback != nullptr && *callback != nullptr; ++callback)
        (*callback)(self, DLL_THREAD_DETACH, nullptr);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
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
        // At process exit (reserved not null) nothing needs giving back.
        if (!reserved) {
            ReleaseThreadRecords(self);
            __gnu_cxx::__freeres();
        }
        return TRUE;
    default:
        return TRUE;
    }
}
