// Win32 side of the client's host services.
#include "win32_host.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

namespace host {

void* LoadModule(const std::string& path) {
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}

void* FindEntryPoint(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) {
    if (module != nullptr) {
        FreeLibrary(static_cast<HMODULE>(module));
    }
}

// A path that does not fit fills the buffer and returns MAX_PATH; it is reported as empty, not cut
// short.
std::string ModulePath(void* module) {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

// Call this straight after the failure: another Win32 call in between may replace the error code.
// The code is read first here for the same reason.
std::string LastErrorText() {
    DWORD code = GetLastError();
    char text[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof text, nullptr);
    // System messages end in a full stop and a line break, which would spoil the brackets that
    // callers put around the text.
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) {
        text[--n] = '\0';
    }
    char line[320];
    std::snprintf(line, sizeof line, "error %lu%s%s", static_cast<unsigned long>(code),
                  n > 0 ? ": " : "", text);
    return line;
}

std::string SystemDirectory() {
    char path[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(path, sizeof path);
    // When the buffer is too small the call returns the size it needs, so n alone does not prove
    // success. EnvironmentVariable tests its result the same way.
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

bool CopyFileOver(const std::string& from, const std::string& to) {
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

// A value of 1024 characters or more does not fit and reads as empty, just like an unset one.
std::string EnvironmentVariable(const char* name) {
    char value[1024] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

ScreenRect VirtualScreen() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Wraps to 0 after about 49.7 days, so compare times by unsigned subtraction.
std::uint32_t NowMs() { return timeGetTime(); }

// True for a folder as well.
bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes the bytes as they are, with no newline translation.
bool WriteTextFile(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as a failure too.
    return ok && written == text.size();
}

bool StdoutIsConsole() {
    DWORD mode = 0;
    // GetConsoleMode fails on a file or a pipe, which is the whole test.
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

namespace {

// Null until ConsoleKeyPressed first finds a console; from then on g_consoleMode holds the mode to
// put back.
HANDLE g_consoleInput = nullptr;
DWORD g_consoleMode = 0;

void RestoreConsoleMode() { SetConsoleMode(g_consoleInput, g_consoleMode); }

}  // namespace

// Empties the input queue on each call, so one press is reported once. The first call that finds a
// console also switches its mode.
bool ConsoleKeyPressed() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (g_consoleInput == nullptr) {
        DWORD mode = 0;
        if (input == INVALID_HANDLE_VALUE || input == nullptr || !GetConsoleMode(input, &mode)) {
            return false;
        }
        // Keys one at a time, not lines: a press needs no Enter.
        g_consoleInput = input;
        g_consoleMode = mode;
        SetConsoleMode(input, mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
        // Registered once, as g_consoleInput is now set. The console outlives the program, and the
        // shell would otherwise be left without echo and line input.
        std::atexit(RestoreConsoleMode);
    }
    bool pressed = false;
    // Waiting on the handle is what makes Wine's console read a terminal.
    while (WaitForSingleObject(g_consoleInput, 0) == WAIT_OBJECT_0) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputA(g_consoleInput, &record, 1, &read) || read == 0) {
            break;
        }
        // Key releases count for nothing, such as that of the Enter which started the program;
        // mouse and resize events are dropped too.
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            pressed = true;
        }
    }
    return pressed;
}

}  // namespace host
