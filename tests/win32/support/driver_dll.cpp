/*
 * Keeps one reference to the driver DLL and one message counter for the process, and measures
 * handles and memory for tests that look for leaks. Load has to come before Entry, and pointers
 * from Entry die with Unload. The window procedure raises the counter and PumpOwnerWindow reports
 * the increase, so the window is created, pumped and destroyed on one thread. Settings are written
 * to the registry and must be there before Load.
 */
#include "driver_dll.h"

#include <windows.h>
#include <psapi.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace driverdll {

namespace {
HMODULE g_module = nullptr;
int g_delivered = 0;

// Counting here, and not in the pump loop, also catches messages that another thread sends
// directly, which never pass through DispatchMessageA.
LRESULT CALLBACK OwnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg >= 0x7FF0 && msg <= 0xFFFF) {
        ++g_delivered;
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}
}  // namespace

bool Load(std::string* error) {
    // A repeated Load takes no second reference, so a single Unload is always enough.
    if (g_module) return true;
    g_module = LoadLibraryA("wintab32.dll");
    if (!g_module) {
        *error = "LoadLibraryA(wintab32.dll) failed with error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

void Unload() {
    if (g_module) FreeLibrary(g_module);
    g_module = nullptr;
}

void* Entry(const char* name) {
    return g_module ? reinterpret_cast<void*>(GetProcAddress(g_module, name)) : nullptr;
}

void* CreateOwnerWindow() {
    // A class name can be registered only once per process. A failed attempt leaves this false,
    // and the next call tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "inkslab-misuse-owner";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "inkslab-misuse-owner", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void DestroyOwnerWindow(void* window) {
    if (window) DestroyWindow(static_cast<HWND>(window));
}

int PumpOwnerWindow() {
    const int before = g_delivered;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return g_delivered - before;
}

int HandleCount() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return static_cast<int>(n);
    // Wine answers 0: count this process's entries in the system's handle
    // table instead (cheap: one call, where probing every handle value takes
    // half a second).
    using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    // The layout must match the system's exactly, as the table is read by stepping over entries:
    // 16 bytes each in a 32-bit process, 24 in a 64-bit one.
    struct Entry {  // SYSTEM_HANDLE_TABLE_ENTRY_INFO, natural alignment
        USHORT process;
        USHORT creatorBackTrace;
        UCHAR type;
        UCHAR attributes;
        USHORT handle;
        void* object;
        ULONG access;
    };
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<unsigned char> buf(1 << 16);
    LONG status = kInfoLengthMismatch;
    // The needed size is unknown and can change between calls, so the buffer grows fourfold after
    // each mismatch: 64 KB, 256 KB, 1 MB and so on.
    for (int tries = 0; tries < 10 && status == kInfoLengthMismatch; ++tries) {
        ULONG needed = 0;
        status =
            query(kSystemHandleInformation, buf.data(), static_cast<ULONG>(buf.size()), &needed);
        if (status == kInfoLengthMismatch) buf.resize(buf.size() * 4);
    }
    if (status != 0) return 0;
    ULONG total = 0;
    std::memcpy(&total, buf.data(), sizeof total);
    // The entries follow the count at their own alignment (8 bytes in a
    // 64-bit process, where an entry holds an 8-byte pointer).
    struct Table {
        ULONG total;
        Entry first;
    };
    const auto* entries = reinterpret_cast<const Entry*>(buf.data() + offsetof(Table, first));
    // Cut to 16 bits, the width of the table's process field.
    const USHORT me = static_cast<USHORT>(GetCurrentProcessId());
    int count = 0;
    for (ULONG i = 0; i < total; ++i)
        if (entries[i].process == me) ++count;
    return count;
}

std::size_t HeapInUse() {
    // The first call only asks for the number; 16 spare places allow for heaps created before the
    // second.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    std::size_t busy = 0;
    for (HANDLE h : heaps) {
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked adds nothing to the sum.
        if (!HeapLock(h)) continue;
        // Must be zeroed, since a null lpData tells HeapWalk to start at the first block.
        PROCESS_HEAP_ENTRY e{};
        while (HeapWalk(h, &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += e.cbData;
        HeapUnlock(h);
    }
    return busy;
}

std::size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX c{};
    c.cb = sizeof c;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c),
                              sizeof c))
        return 0;
    return c.PrivateUsage != 0 ? c.PrivateUsage : c.PagefileUsage;
}

namespace {
const char kSettingsKey[] = "Software\\Corvane\\inkSlab";
}

bool SetSetting(const char* name, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return false;
    // The stored size includes the terminator: "COM0" takes 5 bytes.
    const LONG r = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

void DeleteSetting(const char* name) {
    HKEY key = nullptr;
    // A missing key or value is no error, so this can be called without knowing whether anything
    // was set.
    if (RegOpenKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
}

}  // namespace driverdll
