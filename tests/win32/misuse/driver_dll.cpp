/*
 * Gives the tests one loaded wintab32.dll, a hidden window to own contexts, counts of the
 * process's handles and heap bytes, and access to the driver's registry settings. Load must
 * succeed before Entry finds anything, and addresses from Entry are dead after Unload. Messages
 * reach the window procedure when the test pumps, and a shared counter links the two. Settings a
 * load should see must be written before it.
 */
#include "driver_dll.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace driverdll {

namespace {
HMODULE g_module = nullptr;
int g_delivered = 0;

LRESULT CALLBACK OwnerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages in this range are counted and go no further; the rest get the default handling.
    if (msg >= 0x7FF0 && msg <= 0xFFFF) {
        ++g_delivered;
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}
}  // namespace

bool Load(std::string* error) {
    // A repeated Load takes no second reference, so a single FreeLibrary in Unload is enough.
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
    static bool registered = false;
    // A class name can be registered only once per process, so later windows reuse it; a failed
    // registration is tried again on the next call.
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
    // The counter runs on for the whole process, so the difference gives just the messages handled
    // during this pump. PeekMessageA sees only the calling thread's queue, so pump on the thread
    // that created the window.
    const int before = g_delivered;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return g_delivered - before;
}

int HandleCount() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n > 0) return static_cast<int>(n);
    // Wine answers 0: count the handle values that name an object instead.
    int open = 0;
    // Handle values are multiples of 4, so this tries 16383 candidates, and those that
    // GetHandleInformation accepts are open.
    for (std::uintptr_t v = 4; v < 0x10000; v += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags)) ++open;
    }
    return open;
}

std::size_t HeapInUse() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    std::size_t busy = 0;
    for (HANDLE h : heaps) {
        // The lock keeps other threads from changing the heap during the walk; a heap that cannot
        // be locked is left out of the sum.
        if (!HeapLock(h)) continue;
        PROCESS_HEAP_ENTRY e{};
        while (HeapWalk(h, &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += e.cbData;
        HeapUnlock(h);
    }
    return busy;
}

void SleepMs(unsigned ms) { Sleep(ms); }

namespace {
const char kSettingsKey[] = "Software\\Corvane\\inkSlab";
}

bool SetSetting(const char* name, const char* text) {
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return false;
    // The size includes the closing zero, so "COM0" is stored as 5 bytes.
    const LONG r = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

void DeleteSetting(const char* name) {
    HKEY key = nullptr;
    // Opens without creating, so deleting a setting never leaves a new key behind.
    if (RegOpenKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
}

}  // namespace driverdll
