// The diagnostic log's file, process and time services on Win32.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform {

LogFile OpenLogFile(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    // FILE_APPEND_DATA only: every write goes to the end, whoever else
    // appends. Shared for reading, writing and renaming: `inkslab log
    // --follow` reads it, other processes append, and any of them may
    // begin a new file.
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return reinterpret_cast<LogFile>(h);
}

bool AppendLogFile(LogFile f, const char* text, std::uint32_t size) {
    if (f == nullptr) return false;
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(f), text, size, &written, nullptr) && written == size;
}

std::uint64_t LogFileSize(LogFile f) {
    LARGE_INTEGER size{};
    if (f == nullptr || !GetFileSizeEx(reinterpret_cast<HANDLE>(f), &size)) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

void CloseLogFile(LogFile f) {
    if (f != nullptr) CloseHandle(reinterpret_cast<HANDLE>(f));
}

bool RenameReplacing(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

std::uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

LocalTime NowLocalTime() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

void LastErrorText(char* text, std::uint32_t size) {
    const DWORD err = GetLastError();
    if (text == nullptr || size == 0) return;
    char message[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, message, sizeof message, nullptr);
    // The system's text ends its line; the log's lines are one each.
    std::size_t len = n;
    while (len > 0 &&
           (message[len - 1] == '\r' || message[len - 1] == '\n' || message[len - 1] == ' '))
        --len;
    message[len] = '\0';
    std::snprintf(text, size, "error %lu: %s", static_cast<unsigned long>(err),
                  len ? message : "(no text)");
    SetLastError(err);
}

}  // namespace platform
