// inkslab-panel.exe, "inkSlab Pad": the pad's settings and a test area in
// one window. Settings are written as `inkslab config` writes them; the test
// area draws through the installed wintab32.dll as an application does.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/load_settings.h"
#include "inkslab/tool_registry.h"
#include "panel/applications_window.h"
#include "panel/panel_window.h"
#include "panel/wide_text.h"

namespace {

// The driver tells its port's fate only in its diagnostic log. When the user
// keeps none, the window's own driver writes one for this process, in the
// temporary folder, removed at the end; the ANSI path the C library opens.
class CSessionLog {
public:
    CSessionLog() {
        m_path = TraceFileSetting();
        if (!m_path.empty()) return;
        wchar_t folder[MAX_PATH + 1] = {};
        const DWORD n = GetTempPathW(MAX_PATH, folder);
        if (n == 0 || n > MAX_PATH) return;
        const std::wstring file = std::wstring(folder) + L"inkslab-pad-" +
                                  std::to_wstring(GetCurrentProcessId()) + L".log";
        std::string ansi;
        if (!AnsiPath(file, &ansi)) return;
        // The C library's environment, which the driver's getenv reads.
        if (_wputenv((L"INKSLAB_TRACE=" + file).c_str()) != 0) return;
        m_path = ansi;
        m_own = true;
    }
    ~CSessionLog() {
        if (!m_own) return;
        std::remove(m_path.c_str());
        std::remove((m_path + ".1").c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_own = false;
};

}  // namespace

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
    const CSessionLog log;
    CPanelWindow window(*store, log.Path());
    if (!window.Create(instance, show)) {
        MessageBoxW(nullptr, L"Cannot create the window.", L"inkSlab Pad", MB_ICONERROR | MB_OK);
        return 1;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab, the arrow keys, the labels' letters, Enter and Esc, as in a
        // dialog, in the window and in its Applications page.
        if (applications_page::IsPageMessage(&msg) || IsDialogMessageW(window.Handle(), &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
