// The real wintab32.dll, loaded as an application loads it, an owner
// window, and the figures of this process that a load test watches (threads,
// the clock and sleeping come from process_host.h). Plain types only, so that
// the test code that speaks Wintab never meets <windows.h>.
#pragma once

#include <cstddef>
#include <string>

namespace driverdll {

// LoadLibraryA("wintab32.dll"): the copy beside the program. False with a
// one-line reason.
bool Load(std::string* error);
void Unload();  // FreeLibrary; safe when not loaded
// GetProcAddress by name; null when missing or not loaded.
void* Entry(const char* name);

// A message-only window on this thread, and a pump for what was posted to
// it (counted, then dropped).
void* CreateOwnerWindow();
void DestroyOwnerWindow(void* window);
int PumpOwnerWindow();  // messages delivered

int HandleCount();        // handles open in this process; 0 when they cannot be counted
std::size_t HeapInUse();  // busy bytes of every heap of the process (HeapWalk)
// Private bytes (GetProcessMemoryInfo's PrivateUsage; Wine 8 reports 0 there
// and the same figure as PagefileUsage, which is then taken).
std::size_t PrivateBytes();

// A text value under the driver's settings key of the current user (the
// driver reads it at its next load), and its removal.
bool SetSetting(const char* name, const char* text);
void DeleteSetting(const char* name);

}  // namespace driverdll
