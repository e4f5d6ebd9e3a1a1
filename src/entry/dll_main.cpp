// The DLL entry: process attach loads the driver, process detach unloads it.
#include "entry/module.h"
#include "platform/platform.h"
#include "wintab/wintab.h"

namespace {

// The loader's reasons for calling the entry.
constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

}  // namespace

extern "C" BOOL WINAPI DllMain(void* instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case kProcessAttach:
            // The load fails when the process's local heap cannot spare a small
            // block, as the framework's DLL entry checks.
            if (!platform::LocalHeapCanSpare(8192)) return 0;
            platform::HoldSystemLibraries();
            return DriverLoad() ? 1 : 0;
        case kProcessDetach:
            DriverUnload();
            // At process exit (reserved not null) nothing needs giving back.
            if (!reserved) platform::ReleaseRuntimeRecords(instance);
            return 1;
        default: return 1;
    }
}
