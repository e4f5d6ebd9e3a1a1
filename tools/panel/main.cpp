// inkslab-panel.exe, "inkSlab Pad": the pad's settings and a test area in
// one window. Settings are written as `inkslab config` writes them; the test
// area draws through the installed wintab32.dll as an application does.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "inkslab/tool_registry.h"
#include "panel/panel_window.h"
#include "panel/wide_text.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    std::string error;
    std::unique_ptr<CToolRegistry> store = InstallToolRegistry(std::nullopt, &error);
    if (!store || !CPanelWindow::Register(instance)) {
        MessageBoxW(nullptr, Widen(error.empty() ? "cannot register the window" : error).c_str(),
                    L"inkSlab Pad", MB_ICONERROR | MB_OK);
        return 1;
    }
    CPanelWindow window(*store);
    if (!window.Create(instance, show)) {
        MessageBoxW(nullptr, L"Cannot create the window.", L"inkSlab Pad", MB_ICONERROR | MB_OK);
        return 1;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab, the arrow keys, the labels' letters, Enter and Esc, as in a dialog.
        if (IsDialogMessageW(window.Handle(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
