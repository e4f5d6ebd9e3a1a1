// The pad service's process on Win32: its id, the foreground window's
// process, a detached start of the service program, the DLL's folder and the
// value the installer writes under HKEY_LOCAL_MACHINE.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

std::uint32_t ForegroundProcessId() {
    HWND w = GetForegroundWindow();
    DWORD pid = 0;
    if (w != nullptr) GetWindowThreadProcessId(w, &pid);
    return pid;
}

bool StartDetachedProgram(const char* const* argv) {
    if (argv == nullptr || argv[0] == nullptr) return false;
    // One command line, each argument quoted (the arguments are ours: paths
    // and options, never with a quote in them).
    std::string line;
    for (const char* const* a = argv; *a != nullptr; ++a) {
        if (std::strchr(*a, '"') != nullptr) return false;
        if (!line.empty()) line += ' ';
        line += '"';
        line += *a;
        line += '"';
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // No console, no inherited handles, out of the caller's process group.
    if (!CreateProcessA(argv[0], line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool DriverModuleFolder(char* out, std::uint32_t size) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&DriverModuleFolder), &module))
        return false;
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, sizeof path);
    if (n == 0 || n >= sizeof path) return false;
    char* slash = std::strrchr(path, '\\');
    if (slash == nullptr) return false;
    *slash = '\0';
    const int w = std::snprintf(out, size, "%s", path);
    return w > 0 && static_cast<std::uint32_t>(w) < size;
}

bool ProgramFileName(char* out, std::uint32_t size) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return false;
    const char* slash = std::strrchr(path, '\\');
    const int w = std::snprintf(out, size, "%s", slash ? slash + 1 : path);
    return w > 0 && static_cast<std::uint32_t>(w) < size;
}

bool MachineSettingText(const char* name, char* out, std::uint32_t size) {
    HKEY key = nullptr;
    // The 64-bit view, where the installer writes, for the 32-bit DLL too.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Corvane\\inkSlab", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD bytes = size;
    const LONG r =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ || bytes == 0 || size == 0) return false;
    // A stored text need not end with its terminator.
    if (bytes >= size && out[size - 1] != '\0') return false;
    out[bytes < size ? bytes : size - 1] = '\0';
    return out[0] != '\0';
}

}  // namespace platform
