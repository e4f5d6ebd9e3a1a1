// The installer's close of the settings window (inkslab-panel.exe), run with
// the stop of the pad service, before any file is removed or replaced: the
// running program and the wintab32.dll it has loaded are files in use. Every
// "inkSlab Pad" window of the installing user whose process runs the
// installed program (the property PANELPROGRAM) is asked to close, as its
// own close box does, and its process given a few seconds to end. A window
// run from anywhere else (a build tree) is left alone. What does not end
// leaves its files in use: the uninstall then removes them at the next
// restart (files_in_use.cpp).
#include <string>
#include <vector>

#include "custom_action_support.h"
#include "panel/panel_ids.h"

namespace {

constexpr wchar_t kAction[] = L"ClosePanel";
constexpr DWORD kExitWaitMs = 5000;

BOOL CALLBACK CollectPanelWindow(HWND window, LPARAM windows) {
    wchar_t cls[64] = {};
    if (GetClassNameW(window, cls, 64) && std::wstring(cls) == kPanelWindowClass)
        reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

// Closes the window if its process runs the program; waits for that process.
void CloseIfInstalled(MSIHANDLE install, HWND window, const std::wstring& program) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId);
    if (process == nullptr) return;
    const std::wstring image = ImageOf(process);
    if (!image.empty() && SamePath(image, program)) {
        const bool ended = PostMessageW(window, WM_CLOSE, 0, 0) &&
                           WaitForSingleObject(process, kExitWaitMs) == WAIT_OBJECT_0;
        Log(install, kAction,
            (ended ? L"closed the window of process " : L"the window did not close, process ") +
                std::to_wstring(processId) + L" (" + image + L")");
    }
    CloseHandle(process);
}

}  // namespace

extern "C" UINT __stdcall ClosePanel(MSIHANDLE install) {
    const std::wstring program = Property(install, L"PANELPROGRAM");
    if (program.empty()) return ERROR_SUCCESS;
    std::vector<HWND> windows;
    EnumWindows(CollectPanelWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows) CloseIfInstalled(install, window, LongForm(program));
    return ERROR_SUCCESS;
}
