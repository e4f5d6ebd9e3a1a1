// The port's lock on Win32: a small named section in the session's own
// namespace ("Local\inkslab-port-COM3"), made by the holder, who writes its
// process id into it. It exists while a handle to it is open: the holder's,
// until it gives the lock back or ends. A taker that finds it made already
// reads the holder from it and leaves it.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/platform.h"

struct platform::PortLockObject {
    HANDLE section = nullptr;
};

namespace platform {
namespace {

// "COM3", "\\.\COM3" and "com3" are one port.
void SectionName(const char* port, char* out, std::size_t size) {
    const char* tail = std::strrchr(port, '\\');
    tail = tail != nullptr ? tail + 1 : port;
    char upper[64] = {};
    for (std::size_t i = 0; tail[i] != '\0' && i + 1 < sizeof upper; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(tail[i])));
    std::snprintf(out, size, "Local\\inkslab-port-%s", upper);
}

}  // namespace

bool TakePortLock(const char* name, PortLock* lock, std::uint32_t* holder) {
    *lock = nullptr;
    *holder = 0;
    if (name == nullptr) return true;
    char section[96];
    SectionName(name, section, sizeof section);
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                  section);
    if (h == nullptr) return true;
    const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
    auto* view = static_cast<volatile LONG*>(
        MapViewOfFile(h, made ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, sizeof(DWORD)));
    if (!made) {
        if (view != nullptr) *holder = static_cast<std::uint32_t>(*view);
        if (view != nullptr) UnmapViewOfFile(const_cast<LONG*>(view));
        CloseHandle(h);
        return false;
    }
    auto* taken = new (std::nothrow) PortLockObject;
    if (taken == nullptr) {
        if (view != nullptr) UnmapViewOfFile(const_cast<LONG*>(view));
        CloseHandle(h);
        return true;
    }
    if (view != nullptr) {
        InterlockedExchange(const_cast<LONG*>(view), static_cast<LONG>(GetCurrentProcessId()));
        UnmapViewOfFile(const_cast<LONG*>(view));
    }
    taken->section = h;
    *lock = taken;
    return true;
}

void ReleasePortLock(PortLock lock) {
    if (lock == nullptr) return;
    CloseHandle(lock->section);  // the section goes with its last handle
    delete lock;
}

}  // namespace platform
