// The DLL entry's operating-system steps on Win32.
#include <windows.h>

#include "platform/platform.h"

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

bool platform::LocalHeapCanSpare(std::uint32_t bytes) {
    HLOCAL probe = LocalAlloc(LMEM_FIXED, bytes);
    if (!probe) return false;
    LocalFree(probe);
    return true;
}

// The multimedia library (the clock and timer resolution) is loaded because
// this DLL imports it. Under Wine each time it loads it opens its audio
// drivers' registry keys and never closes them (12 handles and about 100
// bytes a load), so an application that loads and frees the driver for
// every signature would run out of handles. Held once, it loads once.
void platform::HoldSystemLibraries() {
    HMODULE held = nullptr;
    (void)GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "winmm.dll", &held);
}

void platform::ReleaseRuntimeRecords(void* module) {
    ReleaseThreadRecords(static_cast<HINSTANCE>(module));
    __gnu_cxx::__freeres();
}
