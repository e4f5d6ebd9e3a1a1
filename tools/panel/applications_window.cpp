#include "panel/applications_window.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/program_profiles.h"
#include "panel/panel_ids.h"
#include "panel/wide_text.h"

namespace applications_page {

namespace {

// What the profile choice offers, in the order of its items.
constexpr const wchar_t* kChoices[] = {L"the global setting", L"auto", L"classic", L"standard"};
constexpr ECompatibility kChoiceProfiles[] = {ECompatibility::Auto, ECompatibility::Auto,
                                              ECompatibility::Classic, ECompatibility::Standard};

struct Page {
    HWND window = nullptr;
    HWND focus = nullptr;                  // the control that had the focus, while inactive
    std::vector<ProgramProfile> programs;  // by list item
};

// The one open page of the process (a window's state, as its procedure
// needs it; null while none is open).
Page* g_page = nullptr;

HWND Item(int id) { return GetDlgItem(g_page->window, id); }

std::wstring LineOf(const ProgramProfile& p) {
    std::wstring line = Widen(p.program) + L": ";
    line += p.profile.empty() ? L"not used yet" : Widen(p.profile);
    if (!p.profile.empty() && !p.lastUse.empty()) line += L" at " + Widen(p.lastUse);
    line += L", own: " + (p.compatibility.empty() ? std::wstring(L"none") : Widen(p.compatibility));
    if (!p.reason.empty()) line += L" (" + Widen(p.reason) + L")";
    return line;
}

void Fill(const std::string& keep) {
    g_page->programs = ProgramProfiles();
    HWND list = Item(IDC_PANEL_APPS_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    int chosen = 0;
    for (std::size_t i = 0; i < g_page->programs.size(); ++i) {
        const std::wstring line = LineOf(g_page->programs[i]);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (g_page->programs[i].program == keep) chosen = static_cast<int>(i);
    }
    if (g_page->programs.empty()) {
        SetWindowTextW(Item(IDC_PANEL_APPS_MESSAGE),
                       L"No program has used the driver yet: each one appears here after its "
                       L"first call.");
        EnableWindow(Item(IDC_PANEL_APPS_PROFILE), FALSE);
        return;
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    EnableWindow(Item(IDC_PANEL_APPS_PROFILE), TRUE);
}

const ProgramProfile* Chosen() {
    const LRESULT i = SendMessageW(Item(IDC_PANEL_APPS_LIST), LB_GETCURSEL, 0, 0);
    if (i < 0 || static_cast<std::size_t>(i) >= g_page->programs.size()) return nullptr;
    return &g_page->programs[static_cast<std::size_t>(i)];
}

// The choice shows the chosen program's own value.
void ShowChoice() {
    const ProgramProfile* p = Chosen();
    WPARAM item = 0;
    if (p) {
        if (const std::optional<ECompatibility> own = ParseProfileWord(p->compatibility))
            item = *own == ECompatibility::Auto ? 1 : *own == ECompatibility::Classic ? 2 : 3;
    }
    SendMessageW(Item(IDC_PANEL_APPS_PROFILE), CB_SETCURSEL, item, 0);
}

void StoreChoice() {
    const ProgramProfile* p = Chosen();
    const LRESULT item = SendMessageW(Item(IDC_PANEL_APPS_PROFILE), CB_GETCURSEL, 0, 0);
    if (!p || item < 0 || item > 3) return;
    const std::string program = p->program;
    std::optional<ECompatibility> own;
    if (item > 0) own = kChoiceProfiles[item];
    const bool stored = SetProgramOverride(program, own);
    std::wstring said = Widen(program);
    if (!stored)
        said += L": the registry refused the change; nothing was stored.";
    else if (own)
        said += L" gets " + std::wstring(kChoices[item]) + L" from its next start.";
    else
        said += L" follows the global setting from its next start.";
    Fill(program);
    ShowChoice();
    SetWindowTextW(Item(IDC_PANEL_APPS_MESSAGE), said.c_str());
}

void Layout() {
    RECT c{};
    GetClientRect(g_page->window, &c);
    const UINT dpi = GetDpiForWindow(g_page->window);
    auto px = [&](int dips) { return MulDiv(dips, static_cast<int>(dpi), 96); };
    const int right = static_cast<int>(c.right), bottom = static_cast<int>(c.bottom);
    const int m = px(10), w = right - 2 * m, btnH = px(26), line = px(16);
    const int listH = std::max(bottom - 2 * m - 3 * btnH - 2 * line - px(24), px(40));
    MoveWindow(Item(IDC_PANEL_APPS_LIST), m, m, w, listH, TRUE);
    const int y = m + listH + px(8);
    MoveWindow(Item(IDC_PANEL_FIRST_NOTE), m, y + px(4), px(150), line, TRUE);
    MoveWindow(Item(IDC_PANEL_APPS_PROFILE), m + px(156), y, px(200), px(160), TRUE);
    MoveWindow(Item(IDC_PANEL_APPS_MESSAGE), m, y + btnH + px(8), w, 2 * line, TRUE);
    MoveWindow(Item(IDCANCEL), right - m - px(88), bottom - m - btnH, px(88), btnH, TRUE);
}

HWND Add(const wchar_t* cls, const wchar_t* text, DWORD style, int id, HINSTANCE instance) {
    HWND control =
        CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, g_page->window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    return control;
}

void Create(HINSTANCE instance) {
    Add(WC_LISTBOXW, L"",
        LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP,
        IDC_PANEL_APPS_LIST, instance);
    Add(WC_STATICW, L"&Its own profile:", SS_LEFT, IDC_PANEL_FIRST_NOTE, instance);
    HWND choice = Add(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                      IDC_PANEL_APPS_PROFILE, instance);
    for (const wchar_t* text : kChoices)
        SendMessageW(choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    Add(WC_STATICW, L"", SS_LEFT | SS_NOPREFIX, IDC_PANEL_APPS_MESSAGE, instance);
    Add(WC_BUTTONW, L"Close", BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL, instance);
    Fill("");
    ShowChoice();
    Layout();
}

LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!g_page) return DefWindowProcW(window, msg, wParam, lParam);
    switch (msg) {
        case WM_NCCREATE:
            // Known from the start: the layout at creation's WM_SIZE reads its DPI.
            g_page->window = window;
            return DefWindowProcW(window, msg, wParam, lParam);
        case WM_SIZE: Layout(); return 0;
        case WM_ACTIVATE:
            // As a dialog does: the focus goes back to the control that had
            // it (at first the list), not to the page itself.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(window, focus)) g_page->focus = focus;
            } else {
                SetFocus(g_page->focus ? g_page->focus : Item(IDC_PANEL_APPS_LIST));
            }
            return 0;
        case WM_DPICHANGED: {
            const RECT* r = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_PANEL_APPS_LIST && HIWORD(wParam) == LBN_SELCHANGE)
                ShowChoice();
            else if (LOWORD(wParam) == IDC_PANEL_APPS_PROFILE && HIWORD(wParam) == CBN_SELCHANGE)
                StoreChoice();
            else if (LOWORD(wParam) == IDCANCEL)
                DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            delete g_page;
            g_page = nullptr;
            return 0;
        default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

}  // namespace

bool IsPageMessage(MSG* msg) { return g_page && IsDialogMessageW(g_page->window, msg); }

void Show(HWND owner, HINSTANCE instance) {
    if (g_page) {
        SetForegroundWindow(g_page->window);
        return;
    }
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kApplicationsWindowClass;
        registered = RegisterClassW(&wc) != 0;
    }
    g_page = new Page;
    const int dpi = static_cast<int>(GetDpiForWindow(owner));
    if (!CreateWindowExW(WS_EX_CONTROLPARENT, kApplicationsWindowClass,
                         L"inkSlab Pad: Applications", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, MulDiv(720, dpi, 96), MulDiv(420, dpi, 96), owner, nullptr,
                         instance, nullptr)) {
        delete g_page;
        g_page = nullptr;
        return;
    }
    Create(instance);
    ShowWindow(g_page->window, SW_SHOW);
    UpdateWindow(g_page->window);
}

}  // namespace applications_page
