// panel_probe: drives inkslab-panel.exe from a test through its controls'
// own messages, as a user's keyboard and mouse would, and reports what the
// controls show. Each argument group is one step, run in order; a step that
// fails prints "FAIL: ..." and ends the probe with exit code 1.
//
//   wait-window S            the panel's window appears within S seconds
//   select ID TEXT           picks the combo item that starts with TEXT
//   type ID TEXT             types TEXT into a combo's edit field
//   click ID                 presses a button (and waits for it to be handled)
//   text ID                  prints the control's text
//   selected ID              prints the combo's chosen item
//   items ID                 prints a list box's lines, or a text box's
//   shown-lines ID           prints how many lines a text box shows its text
//                            in (more than it holds when long ones wrap), then
//                            1 if it scrolls sideways, else 0
//   enabled ID               prints 1 or 0
//   checked ID               prints 1 or 0 (a check box)
//   wait-text ID TEXT S      the control's text contains TEXT within S seconds
//   rect ID                  prints the control's client area on the screen
//   save-as PATH S           presses Save as SVG and answers its dialog with PATH
//   tab N                    presses Tab N times, printing the control that has the
//                            focus after each
//   close S                  closes the window; it is gone within S seconds
//   apps-window S            the Applications page appears within S seconds; the
//                            steps after it act on that window
//   pick ID TEXT             picks the list box line that starts with TEXT
//   background S             the window's own background colour is on the screen, within
//                            S seconds, at every sampled point of its client area that no
//                            control covers (read back from the screen, as a user sees it)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "panel/panel_ids.h"

namespace {

HWND g_panel = nullptr;

std::wstring Widen(const std::string& s) {
    std::wstring w(s.size() + 1, L'\0');
    w.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size())) - 1));
    return w;
}

std::string Narrow(const std::wstring& w) {
    std::string s(w.size() * 4 + 1, '\0');
    s.resize(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(),
                                                     static_cast<int>(s.size()), nullptr, nullptr) -
                                 1));
    return s;
}

[[noreturn]] void Fail(const std::string& why) {
    std::printf("FAIL: %s\n", why.c_str());
    std::fflush(stdout);
    std::exit(1);
}

HWND Panel() {
    if (!g_panel) g_panel = FindWindowW(kPanelWindowClass, nullptr);
    if (!g_panel) Fail("no panel window");
    return g_panel;
}

HWND Control(const char* id) {
    HWND c = GetDlgItem(Panel(), std::atoi(id));
    if (!c) Fail(std::string("no control ") + id);
    return c;
}

std::wstring TextOf(HWND w) {
    wchar_t text[4096] = {};
    DWORD_PTR result = 0;
    // A window that does not answer within seconds is hung: say so.
    if (!SendMessageTimeoutW(w, WM_GETTEXT, sizeof text / sizeof text[0],
                             reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10000, &result))
        Fail("the panel does not answer");
    return text;
}

std::wstring ComboItem(HWND combo, int i) {
    wchar_t text[1024] = {};
    if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 1024) return L"";
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    return text;
}

bool IsTextBox(HWND control) {
    wchar_t cls[64] = {};
    GetClassNameW(control, cls, 64);
    return CompareStringOrdinal(cls, -1, L"Edit", -1, TRUE) == CSTR_EQUAL;
}

// Tells the window what its control did, as the control itself does.
void Notify(HWND control, int code) {
    SendMessageW(g_panel, WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(control));
}

void WaitWindow(double seconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
    while (!(g_panel = FindWindowW(kPanelWindowClass, nullptr))) {
        if (GetTickCount() > end) Fail("the panel's window did not appear");
        Sleep(100);
    }
    // Created is not yet filled: the status line says so once it is.
    HWND status = nullptr;
    while (!(status = GetDlgItem(g_panel, IDC_PANEL_STATUS)) || TextOf(status).empty()) {
        if (GetTickCount() > end) Fail("the panel did not fill its window");
        Sleep(100);
    }
}

void Select(HWND combo, const std::wstring& text) {
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        if (ComboItem(combo, i).rfind(text, 0) == 0) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            Notify(combo, CBN_SELCHANGE);
            return;
        }
    }
    Fail("no item starting with '" + Narrow(text) + "'");
}

BOOL CALLBACK FindOwnedDialog(HWND w, LPARAM found) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (GetWindow(w, GW_OWNER) == g_panel && std::wstring(cls) == L"#32770" && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}

// The dialog the panel owns (the save dialog), or null.
HWND OwnedDialog() {
    HWND found = nullptr;
    EnumWindows(FindOwnedDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

void SaveAs(const std::wstring& path, double seconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
    HWND save = Control(std::to_string(IDC_PANEL_SAVE).c_str());
    // Posted: the press opens a modal dialog, which a sent press would wait for.
    PostMessageW(save, BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    while (!(dialog = OwnedDialog())) {
        if (GetTickCount() > end) Fail("no save dialog appeared");
        Sleep(100);
    }
    // The file name field has the focus when the dialog opens.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    HWND field = nullptr;
    while (!field) {
        if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) && gui.hwndFocus)
            field = gui.hwndFocus;
        else if (GetTickCount() > end)
            Fail("the save dialog has no focused field");
        else
            Sleep(100);
    }
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    while (IsWindow(dialog)) {
        if (GetTickCount() > end) Fail("the save dialog did not close");
        Sleep(100);
    }
}

// The panel's control that holds the focus (a combo box's edit field counts
// as the combo box), or null.
HWND FocusedControl() {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(g_panel, nullptr), &gui)) return nullptr;
    HWND w = gui.hwndFocus;
    while (w && GetParent(w) != g_panel) w = GetParent(w);
    return w;
}

// Tab as the keyboard sends it: to the focused window, through the panel's
// own message loop.
void Tab(int times) {
    for (int k = 0; k < times; ++k) {
        HWND before = FocusedControl();
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        GetGUIThreadInfo(GetWindowThreadProcessId(g_panel, nullptr), &gui);
        if (!gui.hwndFocus) Fail("nothing has the focus");
        PostMessageW(gui.hwndFocus, WM_KEYDOWN, VK_TAB, 0x000F0001);
        PostMessageW(gui.hwndFocus, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001u));
        const DWORD end = GetTickCount() + 5000;
        HWND after = nullptr;
        while ((after = FocusedControl()) == before) {
            if (GetTickCount() > end) Fail("Tab did not move the focus");
            Sleep(20);
        }
        std::printf("%d\n", after ? GetDlgCtrlID(after) : 0);
    }
}

// The sampled points of the window's client area, in screen coordinates,
// where the window itself shows: no control of its own and no other window
// lies over them.
std::vector<POINT> BackgroundPoints(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    std::vector<POINT> points;
    for (LONG y = 2; y < client.bottom - 2; y += 7) {
        for (LONG x = 2; x < client.right - 2; x += 7) {
            const POINT inside{x, y};
            if (ChildWindowFromPointEx(window, inside, CWP_SKIPINVISIBLE) != window) continue;
            POINT screen = inside;
            ClientToScreen(window, &screen);
            if (WindowFromPoint(screen) != window) continue;
            points.push_back(screen);
        }
    }
    return points;
}

void Background(HWND window, double seconds) {
    const std::vector<POINT> points = BackgroundPoints(window);
    if (points.size() < 100) Fail("too little of the window's background is in view");
    // The colour the window's class paints its background with.
    const COLORREF want = GetSysColor(COLOR_BTNFACE);
    const DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
    for (;;) {
        HDC screen = GetDC(nullptr);
        std::size_t wrong = 0;
        COLORREF seen = want;
        for (const POINT& p : points) {
            const COLORREF c = GetPixel(screen, p.x, p.y);
            if (c != want) {
                ++wrong;
                seen = c;
            }
        }
        ReleaseDC(nullptr, screen);
        if (wrong == 0) return;
        if (GetTickCount() > end) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "%zu of %zu points of the background are not its colour %06lx on the "
                          "screen (one is %06lx)",
                          wrong, points.size(), static_cast<unsigned long>(want),
                          static_cast<unsigned long>(seen));
            Fail(why);
        }
        Sleep(100);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        auto arg = [&](int k) -> const char* {
            if (i + k >= argc) Fail(step + " needs " + std::to_string(k) + " arguments");
            return argv[i + k];
        };
        if (step == "wait-window") {
            WaitWindow(std::atof(arg(1)));
            i += 1;
        } else if (step == "select") {
            Select(Control(arg(1)), Widen(arg(2)));
            i += 2;
        } else if (step == "type") {
            HWND combo = Control(arg(1));
            SendMessageW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(arg(2)).c_str()));
            Notify(combo, CBN_EDITCHANGE);
            i += 2;
        } else if (step == "click") {
            HWND button = Control(arg(1));
            if (!IsWindowEnabled(button)) Fail(std::string("button ") + arg(1) + " is disabled");
            SendMessageW(button, BM_CLICK, 0, 0);
            i += 1;
        } else if (step == "text") {
            std::printf("%s\n", Narrow(TextOf(Control(arg(1)))).c_str());
            i += 1;
        } else if (step == "selected") {
            HWND combo = Control(arg(1));
            const int sel = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
            std::printf("%s\n", sel < 0 ? "" : Narrow(ComboItem(combo, sel)).c_str());
            i += 1;
        } else if (step == "items" && IsTextBox(Control(arg(1)))) {
            std::wstring text = TextOf(Control(arg(1)));
            for (std::size_t at; (at = text.find(L"\r\n")) != std::wstring::npos;)
                text.replace(at, 2, L"\n");
            if (!text.empty()) std::printf("%s\n", Narrow(text).c_str());
            i += 1;
        } else if (step == "shown-lines") {
            HWND box = Control(arg(1));
            if (!IsTextBox(box)) Fail(std::string("control ") + arg(1) + " is no text box");
            std::printf("%d %d\n", static_cast<int>(SendMessageW(box, EM_GETLINECOUNT, 0, 0)),
                        (GetWindowLongW(box, GWL_STYLE) & WS_HSCROLL) ? 1 : 0);
            i += 1;
        } else if (step == "items") {
            HWND list = Control(arg(1));
            const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
            for (int k = 0; k < n; ++k) {
                wchar_t text[1024] = {};
                if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(k), 0) < 1024)
                    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(k),
                                 reinterpret_cast<LPARAM>(text));
                std::printf("%s\n", Narrow(text).c_str());
            }
            i += 1;
        } else if (step == "checked") {
            std::printf("%d\n", SendMessageW(Control(arg(1)), BM_GETCHECK, 0, 0) == BST_CHECKED);
            i += 1;
        } else if (step == "enabled") {
            std::printf("%d\n", IsWindowEnabled(Control(arg(1))) ? 1 : 0);
            i += 1;
        } else if (step == "wait-text") {
            HWND c = Control(arg(1));
            const std::wstring want = Widen(arg(2));
            const DWORD end = GetTickCount() + static_cast<DWORD>(std::atof(arg(3)) * 1000);
            while (TextOf(c).find(want) == std::wstring::npos) {
                if (GetTickCount() > end)
                    Fail("control " + std::string(arg(1)) + " never showed '" + arg(2) +
                         "'; it shows '" + Narrow(TextOf(c)) + "'");
                Sleep(100);
            }
            i += 3;
        } else if (step == "rect") {
            HWND c = Control(arg(1));
            RECT r{};
            GetClientRect(c, &r);
            POINT tl{r.left, r.top}, br{r.right, r.bottom};
            ClientToScreen(c, &tl);
            ClientToScreen(c, &br);
            std::printf("%ld %ld %ld %ld\n", static_cast<long>(tl.x), static_cast<long>(tl.y),
                        static_cast<long>(br.x), static_cast<long>(br.y));
            i += 1;
        } else if (step == "save-as") {
            SaveAs(Widen(arg(1)), std::atof(arg(2)));
            i += 2;
        } else if (step == "tab") {
            Panel();
            Tab(std::atoi(arg(1)));
            i += 1;
        } else if (step == "apps-window") {
            const DWORD end = GetTickCount() + static_cast<DWORD>(std::atof(arg(1)) * 1000);
            while (!(g_panel = FindWindowW(kApplicationsWindowClass, nullptr))) {
                if (GetTickCount() > end) Fail("the Applications page did not appear");
                Sleep(100);
            }
            i += 1;
        } else if (step == "pick") {
            HWND list = Control(arg(1));
            const std::wstring want = Widen(arg(2));
            const LRESULT at = SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(want.c_str()));
            if (at < 0) Fail("no line starting with '" + std::string(arg(2)) + "'");
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
            Notify(list, LBN_SELCHANGE);
            i += 2;
        } else if (step == "background") {
            Background(Panel(), std::atof(arg(1)));
            i += 1;
        } else if (step == "close") {
            HWND panel = Panel();
            PostMessageW(panel, WM_CLOSE, 0, 0);
            const DWORD end = GetTickCount() + static_cast<DWORD>(std::atof(arg(1)) * 1000);
            while (IsWindow(panel)) {
                if (GetTickCount() > end) Fail("the panel did not close");
                Sleep(100);
            }
            g_panel = nullptr;
            i += 1;
        } else {
            Fail("unknown step '" + step + "'");
        }
        std::fflush(stdout);
    }
    return 0;
}
