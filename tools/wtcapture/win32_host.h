// The few Win32 services that the Wintab client needs, in plain standard
// types, so that the code that speaks Wintab (wintab/wintab.h) never meets
// <windows.h> and their type names cannot clash.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Dynamic libraries.
void* LoadModule(const std::string& path);  // nullptr on failure
void* FindEntryPoint(void* module, const char* name);
void UnloadModule(void* module);
// The file a loaded module came from, empty on failure.
std::string ModulePath(void* module);
std::string LastErrorText();  // text of GetLastError(), for messages

// The system folder (GetSystemDirectory: SysWOW64 for a 32-bit program on
// a 64-bit Windows), empty on failure.
std::string SystemDirectory();
// Copies a file over any older one; false on failure.
bool CopyFileOver(const std::string& from, const std::string& to);
// An environment variable, empty when it is not set.
std::string EnvironmentVariable(const char* name);

// The virtual screen (every monitor's bounding rectangle) in pixels.
struct ScreenRect {
    int x, y, width, height;
};
ScreenRect VirtualScreen();

// Time.
std::uint32_t NowMs();  // timeGetTime

// Files, given Windows paths (a Unix path under Wine is Z:\...).
bool FileExists(const std::string& path);
// Creates or truncates the file and writes the text; false on failure.
bool WriteTextFile(const std::string& path, const std::string& text);

// True when standard output is a console (a status line can be redrawn).
bool StdoutIsConsole();

// True when a key was pressed on the console since the last call; false
// when standard input is no console (redirected, or under a script).
bool ConsoleKeyPressed();

}  // namespace host
