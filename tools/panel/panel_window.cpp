/*
 * Runs the pad's settings window: it builds the controls, shows the stored values, writes back
 * what the user changed, searches the serial ports for a pad, and shows a live test of the driver
 * beside them. Values flow from m_settings through ShowValues into the controls, and back through
 * Wanted into Apply, after which OpenSession loads the driver again so that the test runs by the
 * new values. The search and the questions to the pad service run in the background and hand over
 * their results as posted messages that carry heap objects, which the window's handlers take over
 * and release. A timer rebuilds the status line from the session, the driver's log and the
 * service's last answer. m_filling marks changes made by the code itself, so that OnCommand does
 * not take them for the user's.
 */
#include "panel/panel_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "common/pad_service_report.h"
#include "common/system_ports.h"
#include "panel/applications_window.h"
#include "panel/mouse_mode_switch.h"
#include "panel/panel_ids.h"
#include "panel/wide_text.h"
#include "platform/port_names.h"

namespace {

// WM_DESTROY removes these three messages as one range, so their numbers have to stay consecutive.
// A further message that owns heap data needs a place inside that range and a branch in that loop.
constexpr UINT WM_PANEL_PORT_DONE = WM_APP + 1;  // lParam: a PortFinding to take over
constexpr UINT WM_PANEL_FIND_DONE = WM_APP + 2;  // lParam: the findings to take over
constexpr UINT WM_PANEL_SERVICE = WM_APP + 3;    // lParam: a PadServiceState to take over
constexpr UINT_PTR kStatusTimer = 1;
// The status line is rebuilt four times a second, which also sets how often the driver's log is
// polled.
constexpr UINT kStatusMs = 250;
// The interval handed to AskEvery. At one status update per 250 ms, about four updates fall into
// one interval.
constexpr std::uint32_t kServiceAskMs = 1000;

// The labels and explanations, by their place after IDC_PANEL_FIRST_NOTE.
enum ENote {
    // The values run from 0 to 13, so 14 control ids from IDC_PANEL_FIRST_NOTE on belong to them.
    // Another control with an id in that span would be confused with a label by GetDlgItem.
    kGroupPad,
    kLabelPort,
    kLabelMode,
    kNoteMode,
    kLabelSpeed,
    kNoteSpeed,
    kLabelThreshold,
    kNoteThreshold,
    kLabelSmoothing,
    kNoteSmoothing,
    kLabelCompat,
    kNoteCompat,
    kLabelMouseArea,
    kGroupTest
};

// Turns a place into a control id: kNoteMode is 3, so its id is IDC_PANEL_FIRST_NOTE + 3.
constexpr int Note(ENote n) { return static_cast<int>(IDC_PANEL_FIRST_NOTE) + static_cast<int>(n); }

// Joins with commas and a final "and": 9600, 19200 and 38400 give "9600, 19200 and 38400 bit/s",
// and two speeds give "9600 and 19200 bit/s".
std::wstring SpeedsText(const std::vector<std::uint32_t>& speeds) {
    std::wstring out;
    for (std::size_t i = 0; i < speeds.size(); ++i)
        out += (i ? (i + 1 == speeds.size() ? L" and " : L", ") : L"") + std::to_wstring(speeds[i]);
    return out + L" bit/s";
}

// The buffer has one place more than the reported length, for the terminating null that
// GetWindowTextW writes. The resize to the copied count then drops that null, so comparisons with
// other strings work; an empty control gives an empty string.
std::wstring WindowText(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The combo item whose data is the value; -1 when none is.
int ItemOfValue(HWND combo, LPARAM value) {
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) return i;
    // Callers pass this on to CB_SETCURSEL, where -1 clears the selection.
    return -1;
}

// The value travels with its item as item data, so ItemOfValue and Selected find a choice by value
// and do not depend on its place in the list.
void FillChoices(HWND combo, const std::vector<SettingChoice>& choices) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const SettingChoice& c : choices) {
        const std::wstring label = Widen(c.label);
        const LRESULT i =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), c.value);
    }
}

// A multi-line text box takes every key, Tab included; the findings' box is
// read-only, so Tab moves on from it as from any other control.
LRESULT CALLBACK TabLeavesBox(HWND box, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
    // The dialog keyboard handling asks a control with this message which keys it wants. Two bits
    // are taken out of the edit control's answer and the rest stays, so arrow keys still scroll
    // the text.
    if (msg == WM_GETDLGCODE)
        return DefSubclassProc(box, msg, wParam, lParam) & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    return DefSubclassProc(box, msg, wParam, lParam);
}

// The choice the combo shows, or null.
const SettingChoice* Selected(HWND combo, const std::vector<SettingChoice>& choices) {
    const LRESULT i = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR) return nullptr;
    const LRESULT value = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    for (const SettingChoice& c : choices)
        if (c.value == value) return &c;
    // Reached when an item is selected whose value is not among the choices, such as the entry
    // ShowValues adds for a stored mode that is no pad mode.
    return nullptr;
}

}  // namespace

CPanelWindow::CPanelWindow(CToolRegistry& store, std::string logPath)
    : m_store(store),
      m_settings(store),
      m_logPath(std::move(logPath)),
      m_modes(ModeChoices()),
      m_thresholds(ThresholdChoices()),
      m_smoothings(SmoothingChoices()),
      m_compats(CompatibilityChoices()),
      m_serviceWatch([this](const PadServiceState& state) {
          // The answer is copied to the heap because the message is read after this callback has
          // returned; OnServiceAnswer owns the copy. Posting also moves the work to the window's
          // thread, so the callback touches no control.
          PostMessageW(m_window, WM_PANEL_SERVICE, 0,
                       reinterpret_cast<LPARAM>(new PadServiceState(state)));
      }) {}

// Both background helpers are waited for before the members go, since the service callback uses
// this object. After a normal WM_DESTROY they have been waited for already; this covers an object
// that goes without it.
CPanelWindow::~CPanelWindow() {
    m_runner.Wait();
    m_serviceWatch.Wait();
    if (m_font) DeleteObject(m_font);
}

// A class that is registered already counts as success, so a second call does no harm.
// GetLastError is consulted just when RegisterClassExW has returned 0, and the ink view's class is
// registered after the window's own has succeeded.
bool CPanelWindow::Register(HINSTANCE instance) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = Proc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    cls.lpszClassName = kPanelWindowClass;
    return (RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) &&
           CInkView::Register(instance);
}

// m_instance is set before the window is made, because CreateWindowExW runs WM_CREATE before it
// returns and OnCreate makes the child controls with it. The size is scaled by the system's DPI,
// as there is no window yet to ask: at 144 DPI, 1000 by 720 becomes 1500 by 1080.
bool CPanelWindow::Create(HINSTANCE instance, int show) {
    m_instance = instance;
    const UINT dpi = GetDpiForSystem();
    m_window =
        CreateWindowExW(WS_EX_CONTROLPARENT, kPanelWindowClass, L"inkSlab Pad", WS_OVERLAPPEDWINDOW,
                        CW_USEDEFAULT, CW_USEDEFAULT, MulDiv(1000, static_cast<int>(dpi), 96),
                        MulDiv(720, static_cast<int>(dpi), 96), nullptr, nullptr, instance, this);
    if (!m_window) return false;
    ShowWindow(m_window, show);
    UpdateWindow(m_window);
    return true;
}

// Connects the window with its object. The pointer passed by Create is kept in the window's user
// data at WM_NCCREATE, and m_window is set there too, since later creation messages use it before
// CreateWindowExW returns. Messages that come earlier, such as the first WM_GETMINMAXINFO, find no
// object and get the default handling.
LRESULT CALLBACK CPanelWindow::Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<CPanelWindow*>(create->lpCreateParams)->m_window = window;
    }
    auto* self = reinterpret_cast<CPanelWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->OnMessage(msg, wParam, lParam)
                : DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT CPanelWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: OnCreate(); return 0;
        case WM_SIZE: Layout(); return 0;
        case WM_DPICHANGED: {
            // The new DPI is stored first, because SetFonts and Layout both scale by it.
            m_dpi = HIWORD(wParam);
            const RECT* r = reinterpret_cast<const RECT*>(lParam);
            SetFonts();
            SetWindowPos(m_window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            // SetWindowPos leads to a layout through WM_SIZE when the size changes; this call
            // covers a suggested rectangle of the same size, for which no WM_SIZE comes.
            Layout();
            m_ink.Redraw();
            return 0;
        }
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The limit applies to the outer window, frame included, and grows with the DPI: at
            // 144 DPI it is 1350 by 1020 pixels.
            info->ptMinTrackSize = {Px(900), Px(680)};
            return 0;
        }
        case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
        case WM_TIMER:
            if (wParam == kStatusTimer) UpdateStatus();
            return 0;
        // The lParam of the three panel messages is a heap object, and its handler puts it into a
        // unique_ptr at once, so each message must be handled exactly once.
        case WM_PANEL_PORT_DONE: OnPortFound(reinterpret_cast<PortFinding*>(lParam)); return 0;
        case WM_PANEL_FIND_DONE:
            OnFindDone(reinterpret_cast<std::vector<PortFinding>*>(lParam));
            return 0;
        case WM_PANEL_SERVICE:
            OnServiceAnswer(reinterpret_cast<PadServiceState*>(lParam));
            return 0;
        case WM_CLOSE: DestroyWindow(m_window); return 0;
        case WM_DESTROY: {
            KillTimer(m_window, kStatusTimer);
            // A detection still listening ends within its listening time;
            // what it posted meanwhile is released here.
            m_runner.Wait();
            m_serviceWatch.Wait();
            MSG pending;
            // After both waits the background work posts nothing more, so this loop sees whatever
            // is left. These messages would not be dispatched to the window once it is gone, and
            // the objects they carry would leak. The message number tells which type to delete.
            while (
                PeekMessageW(&pending, m_window, WM_PANEL_PORT_DONE, WM_PANEL_SERVICE, PM_REMOVE)) {
                if (pending.message == WM_PANEL_PORT_DONE)
                    delete reinterpret_cast<PortFinding*>(pending.lParam);
                else if (pending.message == WM_PANEL_FIND_DONE)
                    delete reinterpret_cast<std::vector<PortFinding>*>(pending.lParam);
                else
                    delete reinterpret_cast<PadServiceState*>(pending.lParam);
            }
            PostQuitMessage(0);
            return 0;
        }
        default: return DefWindowProcW(m_window, msg, wParam, lParam);
    }
}

// Scales a length given for 96 DPI to the window's DPI, rounding to the nearest pixel: 10 stays 10
// at 96 DPI and becomes 15 at 144.
int CPanelWindow::Px(int dips) const { return MulDiv(dips, static_cast<int>(m_dpi), 96); }

// The position and size are placeholders until Layout runs. For a child window the menu argument
// carries the control id, by which the rest of the code finds it again. The handle goes into
// m_controls so that SetFonts reaches it.
HWND CPanelWindow::AddControl(const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                              DWORD exStyle) {
    HWND control =
        CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, m_window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
    m_controls.push_back(control);
    return control;
}

// Builds the window's contents in an order the later steps depend on: controls, then choices, then
// fonts, then the stored values, and last the driver session and the timer that reads it.
void CPanelWindow::OnCreate() {
    m_dpi = GetDpiForWindow(m_window);
    const DWORD label = SS_LEFT | SS_NOPREFIX;
    const DWORD combo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // Creation order is the Tab order; each label comes before its control,
    // so that its mnemonic moves to that control.
    AddControl(WC_BUTTONW, L"Pad", BS_GROUPBOX, Note(kGroupPad));
    AddControl(WC_STATICW, L"&Port:", SS_LEFT, Note(kLabelPort));
    AddControl(WC_COMBOBOXW, L"", combo, IDC_PANEL_PORT);
    AddControl(WC_BUTTONW, L"&Find my pad", BS_PUSHBUTTON | WS_TABSTOP, IDC_PANEL_FIND);
    AddControl(PROGRESS_CLASSW, L"", PBS_MARQUEE, IDC_PANEL_PROGRESS);
    // Read-only text rather than a list: a long line wraps, and can be copied.
    SetWindowSubclass(
        AddControl(WC_EDITW, L"", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP,
                   IDC_PANEL_FINDINGS, WS_EX_CLIENTEDGE),
        TabLeavesBox, 0, 0);
    AddControl(WC_STATICW, L"Protocol &mode:", SS_LEFT, Note(kLabelMode));
    AddControl(WC_COMBOBOXW, L"", combo, IDC_PANEL_MODE);
    AddControl(WC_STATICW, L"", label, Note(kNoteMode));
    AddControl(WC_STATICW, L"&Speed (bit/s):", SS_LEFT, Note(kLabelSpeed));
    // Unlike the other combos this one has an edit field, so a speed outside the offered list can
    // be typed. That is why Wanted has to parse its text.
    AddControl(WC_COMBOBOXW, L"", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, IDC_PANEL_SPEED);
    AddControl(WC_STATICW, L"", label, Note(kNoteSpeed));
    AddControl(WC_STATICW, L"Pressure &threshold:", SS_LEFT, Note(kLabelThreshold));
    AddControl(WC_COMBOBOXW, L"", combo, IDC_PANEL_THRESHOLD);
    AddControl(WC_STATICW, L"", label, Note(kNoteThreshold));
    AddControl(WC_STATICW, L"Smoot&hing:", SS_LEFT, Note(kLabelSmoothing));
    AddControl(WC_COMBOBOXW, L"", combo, IDC_PANEL_SMOOTHING);
    AddControl(WC_STATICW, L"", label, Note(kNoteSmoothing));
    AddControl(WC_STATICW, L"&Compatibility:", SS_LEFT, Note(kLabelCompat));
    AddControl(WC_COMBOBOXW, L"", combo, IDC_PANEL_COMPAT);
    AddControl(WC_STATICW, L"", label, Note(kNoteCompat));
    AddControl(WC_BUTTONW, L"Mo&use mode: the pen moves the pointer in every other program",
               BS_AUTOCHECKBOX | WS_TABSTOP, IDC_PANEL_MOUSE_MODE);
    AddControl(WC_STATICW, L"Mouse ar&ea:", SS_LEFT, Note(kLabelMouseArea));
    AddControl(WC_EDITW, L"", ES_AUTOHSCROLL | WS_TABSTOP, IDC_PANEL_MOUSE_AREA, WS_EX_CLIENTEDGE);
    AddControl(WC_STATICW,
               L"The pad service takes new pad settings at once, for every application it "
               L"serves. Applications that read the pad themselves, and a new compatibility, "
               L"take them at their next start.",
               label, IDC_PANEL_RELOAD);
    AddControl(WC_STATICW, L"", label, IDC_PANEL_MESSAGE);
    AddControl(WC_BUTTONW, L"Test", BS_GROUPBOX, Note(kGroupTest));
    // The ink view makes its own window and is not in m_controls, so it gets no font from
    // SetFonts. It is created here to take its place in the Tab order.
    m_ink.Create(m_window, IDC_PANEL_INK, m_instance);
    AddControl(WC_STATICW, L"", label, IDC_PANEL_STATUS);
    AddControl(WC_STATICW, L"", label | SS_PATHELLIPSIS, IDC_PANEL_LIBRARY);
    AddControl(WC_BUTTONW, L"C&lear", BS_PUSHBUTTON | WS_TABSTOP, IDC_PANEL_CLEAR);
    AddControl(WC_BUTTONW, L"Save as S&VG\u2026", BS_PUSHBUTTON | WS_TABSTOP, IDC_PANEL_SAVE);
    AddControl(WC_BUTTONW, L"Appl&ications\u2026", BS_PUSHBUTTON | WS_TABSTOP, IDC_PANEL_APPS);
    AddControl(WC_BUTTONW, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    AddControl(WC_BUTTONW, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
    AddControl(WC_BUTTONW, L"&Apply", BS_PUSHBUTTON | WS_TABSTOP, IDC_PANEL_APPLY);
    // The progress bar is shown by StartFind and hidden again by OnFindDone; its space in the
    // layout is kept meanwhile.
    ShowWindow(GetDlgItem(m_window, IDC_PANEL_PROGRESS), SW_HIDE);

    m_filling = true;
    FillChoices(GetDlgItem(m_window, IDC_PANEL_MODE), m_modes);
    FillChoices(GetDlgItem(m_window, IDC_PANEL_THRESHOLD), m_thresholds);
    FillChoices(GetDlgItem(m_window, IDC_PANEL_SMOOTHING), m_smoothings);
    FillChoices(GetDlgItem(m_window, IDC_PANEL_COMPAT), m_compats);
    HWND speed = GetDlgItem(m_window, IDC_PANEL_SPEED);
    for (std::uint32_t s : OfferedSpeeds()) {
        const std::wstring text = std::to_wstring(s);
        SendMessageW(speed, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    m_filling = false;
    SetFonts();

    // LoadedFor and LoadedMode, used by the steps below and by each status update, answer from
    // what is loaded here.
    m_settings.Load();
    // The mouse mode is shown before the other values, because ShowValues ends with UpdateApply,
    // which compares the mouse controls with m_mouse. In the other order that comparison would run
    // on controls not yet filled.
    ShowMouseMode(LoadMouseMode());
    ShowValues(m_settings.LoadedFor(m_settings.LoadedMode()));
    Say(L"Settings: " + Widen(m_settings.Where()));
    Layout();
    // This comes after the settings are loaded, since OpenSession ends with UpdateStatus, which
    // reads them.
    OpenSession();
    SetTimer(m_window, kStatusTimer, kStatusMs, nullptr);
    SetFocus(GetDlgItem(m_window, IDC_PANEL_PORT));
}

// Gives the controls the system's message font at the window's DPI. It runs once at creation and
// again at each DPI change, and has to come after m_dpi is set.
void CPanelWindow::SetFonts() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    HFONT font = nullptr;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // The system answers for its own DPI; the window may be on another.
        LOGFONTW lf = metrics.lfMessageFont;
        // For example, a height of -12 on a system at 96 DPI becomes -18 in a window at 144 DPI.
        // The sign, which marks a character height, survives the scaling.
        lf.lfHeight =
            MulDiv(lf.lfHeight, static_cast<int>(m_dpi), static_cast<int>(GetDpiForSystem()));
        font = CreateFontIndirectW(&lf);
    }
    // Without a new font the controls keep the one they have, and m_font still owns it.
    if (!font) return;
    // The new font is handed out before the old one is deleted, because a control goes on using
    // the handle it was given and does not own it.
    for (HWND control : m_controls)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (m_font) DeleteObject(m_font);
    m_font = font;
}

// Places the controls from the client size alone, so it can run at any time after they exist. The
// bottom buttons are fixed first, then the settings column of fixed width on the left, and the
// test area takes the remaining width. WM_SIZE may arrive before OnCreate has made the controls,
// hence the early return.
void CPanelWindow::Layout() {
    if (!m_window || m_controls.empty()) return;
    RECT client{};
    GetClientRect(m_window, &client);
    // Widths and heights are held at 1 or more, as the subtractions below can go negative in a
    // very small window.
    auto move = [&](int id, int x, int y, int w, int h) {
        MoveWindow(GetDlgItem(m_window, id), x, y, std::max(w, 1), std::max(h, 1), TRUE);
    };
    const int m = Px(10), gap = Px(6), line = Px(16), row = Px(24);
    const int btnW = Px(88), btnH = Px(26);
    const int W = client.right, H = client.bottom;

    // The button row is measured up from the bottom edge, and both groups end above it. With a
    // client height of 680 at 96 DPI, by is 680 - 10 - 26 = 644 and the group height gh is 644 - 6
    // - 10 = 628.
    const int by = H - m - btnH;
    move(IDC_PANEL_APPLY, W - m - btnW, by, btnW, btnH);
    move(IDCANCEL, W - m - 2 * btnW - gap, by, btnW, btnH);
    move(IDOK, W - m - 3 * btnW - 2 * gap, by, btnW, btnH);
    move(IDC_PANEL_APPS, m, by, Px(120), btnH);

    const int gx = m, gy = m, gw = Px(430), gh = by - gap - m;
    move(Note(kGroupPad), gx, gy, gw, gh);
    const int x = gx + Px(10), full = gw - Px(20);
    // At 96 DPI x is 20, so the control column cx starts at 20 + 124 + 6 = 150 and its width cw is
    // 10 + 430 - 10 - 150 = 280.
    const int labelW = Px(124), cx = x + labelW + gap, cw = gx + gw - Px(10) - cx;
    int y = gy + Px(22);
    const int findW = Px(110);
    move(Note(kLabelPort), x, y + Px(4), labelW, line);
    // For a drop-down combo the height given includes the opened list, so 240 does not make the
    // closed box taller. The same holds for the 200 in the rows below.
    move(IDC_PANEL_PORT, cx, y, cw - findW - gap, Px(240));
    move(IDC_PANEL_FIND, cx + cw - findW, y - Px(1), findW, btnH);
    y += row + gap + Px(2);
    move(IDC_PANEL_PROGRESS, x, y, full, Px(10));
    y += Px(10) + gap;
    move(IDC_PANEL_FINDINGS, x, y, full, Px(80));
    y += Px(80) + gap + Px(4);
    // Each row pairs a control with its label and its explanation. A new setting of this kind
    // needs a line here, and it takes 64 units of height: 26 for the control and 38 for the
    // two-line note with its gap.
    const std::pair<int, std::pair<int, int>> rows[] = {
        {IDC_PANEL_MODE, {Note(kLabelMode), Note(kNoteMode)}},
        {IDC_PANEL_SPEED, {Note(kLabelSpeed), Note(kNoteSpeed)}},
        {IDC_PANEL_THRESHOLD, {Note(kLabelThreshold), Note(kNoteThreshold)}},
        {IDC_PANEL_SMOOTHING, {Note(kLabelSmoothing), Note(kNoteSmoothing)}},
        {IDC_PANEL_COMPAT, {Note(kLabelCompat), Note(kNoteCompat)}},
    };
    for (const auto& [control, texts] : rows) {
        move(texts.first, x, y + Px(4), labelW, line);
        move(control, cx, y, cw, Px(200));
        y += row + Px(2);
        move(texts.second, cx, y, cw, 2 * line);
        y += 2 * line + gap;
    }
    move(IDC_PANEL_MOUSE_MODE, x, y, full, row);
    y += row + Px(2);
    move(Note(kLabelMouseArea), x, y + Px(4), labelW, line);
    move(IDC_PANEL_MOUSE_AREA, cx, y, cw, Px(22));
    y += row + gap;
    move(IDC_PANEL_RELOAD, x, y, full, 3 * line);
    y += 3 * line + gap;
    // The message gets the height left over in the group, but at least one line. With a client
    // height of 680 at 96 DPI, y has reached 600 here, which leaves 10 + 628 - 8 - 600 = 30.
    move(IDC_PANEL_MESSAGE, x, y, full, std::max(gy + gh - Px(8) - y, line));

    const int rx = gx + gw + m, rw = W - m - rx;
    move(Note(kGroupTest), rx, gy, rw, gh);
    const int ix = rx + Px(10), iw = rw - Px(20), iy = gy + Px(22);
    // The status line may wrap once in a narrow window.
    const int below = 3 * line + btnH + 3 * gap;
    const int ih = gy + gh - Px(10) - below - iy;
    move(IDC_PANEL_INK, ix, iy, iw, ih);
    int y2 = iy + ih + gap;
    move(IDC_PANEL_STATUS, ix, y2, iw, 2 * line);
    y2 += 2 * line + gap / 2;
    move(IDC_PANEL_LIBRARY, ix, y2, iw, line);
    y2 += line + gap;
    move(IDC_PANEL_CLEAR, ix, y2, btnW, btnH);
    move(IDC_PANEL_SAVE, ix + btnW + gap, y2, Px(120), btnH);
}

// Handles what the controls report. Notifications that arrive while m_filling is set come from the
// code's own filling; acting on them would compare half-filled controls or start ShowFamily in the
// middle of ShowValues.
void CPanelWindow::OnCommand(int id, int code) {
    switch (id) {
        case IDC_PANEL_MODE:
            if (code == CBN_SELCHANGE && !m_filling) {
                const LRESULT i = SendDlgItemMessageW(m_window, id, CB_GETCURSEL, 0, 0);
                // The item data is read directly and not through Selected, so the entry for a
                // stored mode that is no pad mode can be picked again too. ShowFamily then
                // replaces port, speed, threshold and smoothing with the values loaded for that
                // mode.
                if (i != CB_ERR)
                    ShowFamily(static_cast<int>(SendDlgItemMessageW(m_window, id, CB_GETITEMDATA,
                                                                    static_cast<WPARAM>(i), 0)));
            }
            return;
        case IDC_PANEL_PORT:
        case IDC_PANEL_THRESHOLD:
        case IDC_PANEL_SMOOTHING:
        case IDC_PANEL_COMPAT:
            if (code == CBN_SELCHANGE && !m_filling) {
                UpdateNotes();
                UpdateApply();
            }
            return;
        case IDC_PANEL_SPEED:
            if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && !m_filling) {
                // On a pick from the list the edit field changes only after
                // this notification: take the text the list holds.
                if (code == CBN_SELCHANGE) {
                    HWND speed = GetDlgItem(m_window, id);
                    const LRESULT i = SendMessageW(speed, CB_GETCURSEL, 0, 0);
                    if (i != CB_ERR) {
                        // CB_GETLBTEXTLEN does not count the terminating null that CB_GETLBTEXT
                        // writes, hence the extra place.
                        std::wstring text(static_cast<std::size_t>(SendMessageW(
                                              speed, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) +
                                              1,
                                          L'\0');
                        SendMessageW(speed, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                     reinterpret_cast<LPARAM>(text.data()));
                        // Setting the text can raise another edit notification, which would come
                        // back into this case; the flag stops it.
                        m_filling = true;
                        SetWindowTextW(speed, text.c_str());
                        m_filling = false;
                    }
                }
                // By now the edit field holds the new text in both cases, picked or typed, so
                // UpdateApply reads the right speed from it.
                UpdateNotes();
                UpdateApply();
            }
            return;
        case IDC_PANEL_MOUSE_MODE:
        case IDC_PANEL_MOUSE_AREA:
            if (!m_filling) UpdateApply();  // a click, or the area's text changed
            return;
        case IDC_PANEL_FIND:
            if (code == BN_CLICKED) StartFind();
            return;
        case IDC_PANEL_CLEAR:
            if (code == BN_CLICKED) {
                m_ink.Session().Clear();
                m_ink.Redraw();
                UpdateStatus();
            }
            return;
        case IDC_PANEL_SAVE:
            if (code == BN_CLICKED) SaveSvg();
            return;
        case IDC_PANEL_APPLY:
            if (code == BN_CLICKED) Apply();
            return;
        case IDOK:
            // The window closes when Apply reports success, which includes the case that nothing
            // had changed. A refused value keeps it open, with the reason in the message line.
            // During a search this does nothing.
            if (!m_runner.Running() && Apply()) DestroyWindow(m_window);
            return;
        // Leaves without storing, so values changed since the last Apply are dropped.
        case IDCANCEL: DestroyWindow(m_window); return;
        case IDC_PANEL_APPS: applications_page::Show(m_window, m_instance); return;
        default: return;
    }
}

// Rebuilds the port list and selects the given port. m_ports runs parallel to the combo's items,
// and Wanted takes the name from it by index, because a label can carry an added remark.
void CPanelWindow::FillPorts(const std::string& select) {
    HWND combo = GetDlgItem(m_window, IDC_PANEL_PORT);
    // The flag is restored and not simply cleared, since ShowValues and ShowPadFound call this
    // while they are still filling.
    const bool filling = m_filling;
    m_filling = true;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    m_ports.clear();
    for (const SystemPort& p : ListSystemPorts()) m_ports.push_back(p.name);
    // The stored port stays choosable when the system does not list it (a
    // pad that is not plugged in).
    const bool listed = std::find(m_ports.begin(), m_ports.end(), select) != m_ports.end();
    // With COM7 stored and the system listing COM1 and COM3, the list becomes COM7, COM1, COM3,
    // and the first label says that COM7 is not there now.
    if (!select.empty() && !listed) m_ports.insert(m_ports.begin(), select);
    int chosen = -1;
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
        std::wstring label = Widen(m_ports[i]);
        if (!listed && i == 0 && !select.empty()) label += L" (not on this system now)";
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        if (m_ports[i] == select) chosen = static_cast<int>(i);
    }
    // An empty name matches no entry, so chosen stays -1 and the combo shows no selection; Wanted
    // then falls back to the loaded port.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    m_filling = filling;
}

// Puts one set of values into the controls and then refreshes the notes and the Apply button. It
// leaves m_filling cleared, so a caller that goes on filling has to set it again.
void CPanelWindow::ShowValues(const PanelValues& v) {
    m_filling = true;
    HWND mode = GetDlgItem(m_window, IDC_PANEL_MODE);
    int item = ItemOfValue(mode, v.mode);
    if (item < 0) {
        // A stored mode that is no pad mode: shown, so that it is not lost
        // by a mere look at the window.
        const std::wstring label =
            std::to_wstring(v.mode) + L": not a pad mode (reads no other setting)";
        item = static_cast<int>(
            SendMessageW(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str())));
        // The added entry carries the stored number, so Wanted reads back the same mode and Apply
        // sees no change in it.
        SendMessageW(mode, CB_SETITEMDATA, static_cast<WPARAM>(item), v.mode);
    }
    SendMessageW(mode, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    FillPorts(v.port);
    // A speed of 0 is shown as an empty field.
    SetDlgItemTextW(m_window, IDC_PANEL_SPEED, v.speed ? std::to_wstring(v.speed).c_str() : L"");
    // A stored level that is not among the choices gives -1 and so an empty selection. Wanted then
    // keeps the loaded value, and an Apply for some other setting does not overwrite it. The
    // smoothing works the same way.
    SendDlgItemMessageW(
        m_window, IDC_PANEL_THRESHOLD, CB_SETCURSEL,
        static_cast<WPARAM>(ItemOfValue(GetDlgItem(m_window, IDC_PANEL_THRESHOLD), v.threshold)),
        0);
    SendDlgItemMessageW(
        m_window, IDC_PANEL_SMOOTHING, CB_SETCURSEL,
        static_cast<WPARAM>(ItemOfValue(GetDlgItem(m_window, IDC_PANEL_SMOOTHING), v.smoothing)),
        0);
    SendDlgItemMessageW(m_window, IDC_PANEL_COMPAT, CB_SETCURSEL,
                        static_cast<WPARAM>(CompatibilityValue(v.compatibility)), 0);
    // A mode without a family of values reads no port, speed or level, so those four controls are
    // switched off. Mode and compatibility stay usable.
    const bool family = PanelFamilyOf(v.mode) != nullptr;
    for (int id : {IDC_PANEL_PORT, IDC_PANEL_SPEED, IDC_PANEL_THRESHOLD, IDC_PANEL_SMOOTHING})
        EnableWindow(GetDlgItem(m_window, id), family);
    m_filling = false;
    UpdateNotes();
    UpdateApply();
}

void CPanelWindow::ShowFamily(int mode) {
    // Each mode reads its own family of values: show that family's, and
    // keep the compatibility the user chose (it is read in every mode).
    PanelValues v = m_settings.LoadedFor(mode);
    // Taken from the control before ShowValues overwrites it with the loaded word.
    if (const SettingChoice* c = Selected(GetDlgItem(m_window, IDC_PANEL_COMPAT), m_compats))
        v.compatibility = CompatibilityWord(c->value);
    ShowValues(v);
}

// Collects what the controls say into v without changing anything. A control with no usable
// selection yields the value loaded for the chosen mode. On false, problem holds the text for the
// user; otherwise it is left untouched.
bool CPanelWindow::Wanted(PanelValues* v, std::wstring* problem) const {
    HWND mode = GetDlgItem(m_window, IDC_PANEL_MODE);
    const LRESULT modeItem = SendMessageW(mode, CB_GETCURSEL, 0, 0);
    v->mode = modeItem == CB_ERR ? m_settings.LoadedMode()
                                 : static_cast<int>(SendMessageW(mode, CB_GETITEMDATA,
                                                                 static_cast<WPARAM>(modeItem), 0));
    // The fallbacks come from the family of the mode chosen in the window, which can differ from
    // the loaded mode.
    const PanelValues loaded = m_settings.LoadedFor(v->mode);
    const LRESULT port = SendDlgItemMessageW(m_window, IDC_PANEL_PORT, CB_GETCURSEL, 0, 0);
    v->port = port == CB_ERR || static_cast<std::size_t>(port) >= m_ports.size()
                  ? loaded.port
                  : m_ports[static_cast<std::size_t>(port)];
    const SettingChoice* threshold =
        Selected(GetDlgItem(m_window, IDC_PANEL_THRESHOLD), m_thresholds);
    const SettingChoice* smoothing =
        Selected(GetDlgItem(m_window, IDC_PANEL_SMOOTHING), m_smoothings);
    const SettingChoice* compat = Selected(GetDlgItem(m_window, IDC_PANEL_COMPAT), m_compats);
    v->threshold = threshold ? threshold->value : loaded.threshold;
    v->smoothing = smoothing ? smoothing->value : loaded.smoothing;
    v->compatibility = compat ? CompatibilityWord(compat->value) : loaded.compatibility;
    v->speed = loaded.speed;
    // The speed field is switched off for such a mode, so its text is not judged and the loaded
    // speed stands.
    if (!PanelFamilyOf(v->mode)) return true;
    const std::string speed = Narrow(WindowText(GetDlgItem(m_window, IDC_PANEL_SPEED)));
    if (!ParseLineSpeed(speed, &v->speed)) {
        *problem =
            L"The speed must be a whole number of bits per second from 1 to "
            L"2147483647, such as 115200; \u201c" +
            Widen(speed) + L"\u201d is not. Nothing was stored.";
        return false;
    }
    return true;
}

void CPanelWindow::UpdateNotes() {
    auto note = [&](ENote n, const std::string& text) {
        SetDlgItemTextW(m_window, Note(n), Widen(text).c_str());
    };
    const SettingChoice* mode = Selected(GetDlgItem(m_window, IDC_PANEL_MODE), m_modes);
    // Selected gives null for a mode outside the list, which is how the entry for a stored mode
    // that is no pad mode gets its own explanation.
    note(kNoteMode, mode ? mode->explanation
                         : "This mode reads no port, speed or level: the driver opens no pad.");
    const SettingChoice* t = Selected(GetDlgItem(m_window, IDC_PANEL_THRESHOLD), m_thresholds);
    note(kNoteThreshold, t ? t->explanation : "");
    const SettingChoice* s = Selected(GetDlgItem(m_window, IDC_PANEL_SMOOTHING), m_smoothings);
    note(kNoteSmoothing, s ? s->explanation : "");
    const SettingChoice* c = Selected(GetDlgItem(m_window, IDC_PANEL_COMPAT), m_compats);
    note(kNoteCompat, c ? c->explanation : "");
    note(kNoteSpeed, mode ? SpeedNote(mode->value) : "");
}

// Decides whether Apply can be pressed by making the same comparison Apply would store by. It has
// to run after each change to a control, and after a search has ended, since a running search
// blocks the button.
void CPanelWindow::UpdateApply() {
    PanelValues v;
    std::wstring problem;
    const bool valid = Wanted(&v, &problem);
    // A value that does not read stays pressable, so that Apply says why.
    EnableWindow(
        GetDlgItem(m_window, IDC_PANEL_APPLY),
        !m_runner.Running() && (!valid || !m_settings.Changes(v).empty() || MouseModeChanged()));
}

MouseModeState CPanelWindow::WantedMouseMode() const {
    MouseModeState m;
    m.on = IsDlgButtonChecked(m_window, IDC_PANEL_MOUSE_MODE) == BST_CHECKED;
    m.area = Narrow(WindowText(GetDlgItem(m_window, IDC_PANEL_MOUSE_AREA)));
    return m;
}

// Compares with m_mouse, the state last read from the store, so going back to the old setting by
// hand counts as no change.
bool CPanelWindow::MouseModeChanged() const {
    const MouseModeState m = WantedMouseMode();
    return m.on != m_mouse.on || m.area != m_mouse.area;
}

// Sets both the controls and the state they are compared with, so MouseModeChanged has the new
// starting point. The flag is needed because setting the edit field's text sends a change
// notification.
void CPanelWindow::ShowMouseMode(const MouseModeState& m) {
    m_mouse = m;
    m_filling = true;
    CheckDlgButton(m_window, IDC_PANEL_MOUSE_MODE, m.on ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(m_window, IDC_PANEL_MOUSE_AREA, Widen(m.area).c_str());
    m_filling = false;
}

// Checks everything first and stores afterwards: the panel values through m_settings, then the
// mouse mode. It returns true when nothing failed, even if there was nothing to store, and IDOK
// closes the window on that result.
bool CPanelWindow::Apply() {
    PanelValues wanted;
    std::wstring problem;
    if (!Wanted(&wanted, &problem)) {
        Say(problem);
        MessageBeep(MB_ICONWARNING);
        return false;
    }
    // A mouse area that is refused stores nothing at all.
    const MouseModeState mouse = WantedMouseMode();
    if (std::string refused; !CheckMouseArea(m_mouse, mouse, &refused)) {
        Say(Widen(refused));
        MessageBeep(MB_ICONWARNING);
        return false;
    }
    std::vector<PanelWrite> written;
    std::string error;
    if (!m_settings.Apply(wanted, &written, &error)) {
        Say(L"Not stored: " + Widen(error) + L".");
        MessageBeep(MB_ICONWARNING);
        return false;
    }
    std::wstring mouseSaid;
    if (MouseModeChanged()) {
        const bool stored = ApplyMouseMode(m_mouse, mouse, &mouseSaid);
        // The state is read back from the store, so the controls show what is really there, also
        // when storing failed.
        ShowMouseMode(LoadMouseMode());
        // When the mouse mode was the sole change, its own message is the whole answer, and
        // neither the service nor the test's driver has to take anything new.
        if (!stored || written.empty()) {
            Say(mouseSaid);
            UpdateApply();
            return stored;
        }
    }
    if (written.empty()) {
        Say(L"No value was changed: nothing was stored.");
        UpdateApply();
        return true;
    }
    std::wstring list;
    for (const PanelWrite& w : written)
        list += (list.empty() ? L"" : L", ") + Widen(w.name) + L" = " + Widen(w.text);
    // Shown again from the settings, so the controls, the notes and the Apply button agree with
    // what is loaded now.
    ShowValues(m_settings.LoadedFor(m_settings.LoadedMode()));
    // A running pad service moves its reading to them at once, for every
    // application it serves; the others, and each one's profile, take them
    // when they next load the driver, as the test area does now.
    const bool told = TellPadServiceOfNewSettings();
    Say(L"Stored " + list + L" in " + Widen(m_settings.Where()) + L". " +
        (told ? L"The pad service reads by them now, for every application it serves; one "
                L"that reads the pad itself, and a new compatibility, at its next start."
              : L"No pad service runs now: applications take them at their next start.") +
        L" The test area has loaded the driver again." +
        (mouseSaid.empty() ? L"" : L" " + mouseSaid));
    // The driver reads the settings when it loads, so the test session is opened again after they
    // are stored.
    OpenSession();
    return true;
}

void CPanelWindow::Say(const std::wstring& text) {
    SetDlgItemTextW(m_window, IDC_PANEL_MESSAGE, text.c_str());
}

// Starts the search for a pad and returns; the results come later through OnPortFound and
// OnFindDone. The service's port is taken out of the list first, then the test session lets go of
// its port if it reads one itself, and then the runner starts. The early exits after that point
// call ResumeSession, so the test does not stay closed.
void CPanelWindow::StartFind() {
    if (m_runner.Running()) return;
    std::vector<SystemPort> ports = ListSystemPorts();
    if (ports.empty()) {
        Say(L"The system lists no serial ports: plug the pad in, then try again.");
        return;
    }
    // Cleared before TakeServicePort, which may write the first line.
    SetDlgItemTextW(m_window, IDC_PANEL_FINDINGS, L"");
    // The service is asked while the test area's context is still enabled:
    // with none, it lets go of the port and cannot say whether a pad is there.
    const PadServiceState service = AskPadService();
    TakeServicePort(service, &ports);
    // A driver that reads the configured port itself lets go while the ports
    // are heard; one the service serves holds no port.
    if (m_log.Port() != CDriverLog::EPort::Shared) m_ink.Session().Close();
    // The service's port was the sole one, so there is nothing to listen on and the service's word
    // decides.
    if (ports.empty()) {
        if (m_servicePad)
            ShowPadFound(*m_servicePad);
        else
            Say(L"The pad service reads the only port. Close the applications that use the pad "
                L"to search it.");
        ResumeSession();
        return;
    }
    // Counted after TakeServicePort has removed the service's port, so "2 of 3 done" speaks of the
    // ports that are really listened on. It must also come before the move below, which empties
    // the list.
    m_findTotal = ports.size();
    m_findDone = 0;
    // The callbacks copy the window handle and do not capture this object. Each posts a heap copy
    // of its result, so the controls are touched by the window's thread alone.
    HWND window = m_window;
    const bool started = m_runner.Start(
        std::move(ports),
        [window](const PortFinding& f) {
            PostMessageW(window, WM_PANEL_PORT_DONE, 0,
                         reinterpret_cast<LPARAM>(new PortFinding(f)));
        },
        [window](const std::vector<PortFinding>& all) {
            PostMessageW(window, WM_PANEL_FIND_DONE, 0,
                         reinterpret_cast<LPARAM>(new std::vector<PortFinding>(all)));
        },
        UnlistedPorts{true, PortOfService(service)});
    if (!started) {
        Say(L"Cannot start the search: no thread could be made.");
        ResumeSession();
        return;
    }
    ShowWindow(GetDlgItem(m_window, IDC_PANEL_PROGRESS), SW_SHOW);
    SendDlgItemMessageW(m_window, IDC_PANEL_PROGRESS, PBM_SETMARQUEE, TRUE, 30);
    // The ids are converted to int because a braced list in a range loop needs one element type.
    // OnFindDone enables Find and OK again and leaves Apply to UpdateApply.
    for (int id : {int{IDC_PANEL_FIND}, int{IDC_PANEL_APPLY}, IDOK})
        EnableWindow(GetDlgItem(m_window, id), FALSE);
    Say(L"Listening on " + std::to_wstring(m_findTotal) + L" port" +
        (m_findTotal == 1 ? L"" : L"s") + L" at " + SpeedsText(DetectionSpeeds()) +
        L", about a second at each speed; nothing is sent to any port\u2026");
    UpdateStatus();
}

// The port the pad service reads for every application is not opened (a
// second open would take its bytes, or fail): its line is the service's
// word, and a pad it reads counts as found there, in the mode and at the
// speed it reads with: the settings, as the test area loaded them.
void CPanelWindow::TakeServicePort(const PadServiceState& service, std::vector<SystemPort>* ports) {
    // 0 means that the service reads no port. OnFindDone and ShowPadFound use this number and
    // m_servicePad later, so both are set anew for each search.
    m_servicePort = PortOfService(service);
    // A pad kept from an earlier search would otherwise be counted in this one.
    m_servicePad.reset();
    if (m_servicePort == 0) return;
    SystemPort port;
    const auto held = std::find_if(ports->begin(), ports->end(), [this](const SystemPort& p) {
        return p.number == m_servicePort;
    });
    if (held != ports->end()) {
        port = *held;
        // Taken out so that the search does not open it; the copy in port keeps its details for
        // the finding below.
        ports->erase(held);
    } else if (const std::optional<SystemPort> named =
                   NamedPort("COM" + std::to_string(m_servicePort))) {
        port = *named;  // one made by hand, which the system's list lacks
    } else {
        // The number names no port that can be found, so the later messages must not speak of one.
        m_servicePort = 0;
        return;
    }
    AddFinding(Widen(ServicePortLine(service, port.name)));
    const PanelValues loaded = m_settings.LoadedFor(m_settings.LoadedMode());
    // The service has to hold the port open and see a pad, and the loaded mode has to be a pad
    // mode; otherwise the finding would have no valid mode and speed to offer.
    if (service.info.portOpen && service.info.padPresent && PanelFamilyOf(loaded.mode)) {
        PortFinding pad;
        pad.port = port;
        pad.state = PortFinding::EState::Pad;
        pad.mode = loaded.mode;
        pad.speed = loaded.speed;
        m_servicePad = pad;
    }
}

void CPanelWindow::OnPortFound(PortFinding* finding) {
    std::unique_ptr<PortFinding> f(finding);
    AddFinding(Widen(f->line));
    // Read by UpdateStatus, so the timer shows the progress without a call here.
    ++m_findDone;
}

// Appends one line to the findings. The line break goes in front of each line but the first, so
// the box does not end in an empty line. EM_REPLACESEL works although the box is read-only, as
// that blocks just the user's typing.
void CPanelWindow::AddFinding(const std::wstring& line) {
    HWND box = GetDlgItem(m_window, IDC_PANEL_FINDINGS);
    const bool first = GetWindowTextLengthW(box) == 0;
    const std::wstring text = (first ? L"" : L"\r\n") + line;
    // At the end, whatever the user selected meanwhile.
    const LRESULT end = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Ends a search: it restores the controls, reports the outcome and brings the test back. One pad
// is filled into the controls, several are left to the user to choose from, and with none the
// message depends on whether the service holds a port.
void CPanelWindow::OnFindDone(std::vector<PortFinding>* findings) {
    std::unique_ptr<std::vector<PortFinding>> all(findings);
    // The message can arrive while the search's thread is still finishing. After the wait the
    // runner counts as stopped, which UpdateApply and UpdateStatus below rely on.
    m_runner.Wait();
    // The service's pad joins the findings before they are judged, so that it and a pad on another
    // port count as two.
    if (m_servicePad) all->insert(all->begin(), *m_servicePad);
    SendDlgItemMessageW(m_window, IDC_PANEL_PROGRESS, PBM_SETMARQUEE, FALSE, 0);
    ShowWindow(GetDlgItem(m_window, IDC_PANEL_PROGRESS), SW_HIDE);
    EnableWindow(GetDlgItem(m_window, IDC_PANEL_FIND), TRUE);
    EnableWindow(GetDlgItem(m_window, IDOK), TRUE);
    std::wstring pads;
    for (const PortFinding& f : *all)
        if (f.state == PortFinding::EState::Pad)
            pads += (pads.empty() ? L"" : L", ") + Widen(f.port.name);
    if (const PortFinding* pad = CDetectionRunner::OnePad(*all)) {
        ShowPadFound(*pad);
    } else if (!pads.empty()) {
        Say(L"Pads answer on " + pads + L": choose the port of the one to use.");
    } else if (m_servicePort != 0) {
        Say(L"No pad found on the other ports; the pad service reads COM" +
            std::to_wstring(m_servicePort) + L" for every application (the line above).");
    } else {
        Say(L"No pad found (one line per port above). Check the cable and that no other "
            L"program holds the port, then try again.");
    }
    UpdateApply();
    ResumeSession();
}

// Fills the controls with the found pad but stores nothing. ShowFamily comes first, as it puts the
// mode's loaded port and speed into the controls; the found ones then replace them, while
// threshold and smoothing stay as loaded.
void CPanelWindow::ShowPadFound(const PortFinding& pad) {
    ShowFamily(pad.mode);
    // ShowValues, called through ShowFamily, has cleared the flag.
    m_filling = true;
    FillPorts(pad.port.name);
    SetDlgItemTextW(m_window, IDC_PANEL_SPEED, std::to_wstring(pad.speed).c_str());
    m_filling = false;
    UpdateNotes();
    const bool service = m_servicePad && pad.port.number == m_servicePad->port.number;
    PanelValues shown;
    std::wstring problem;
    // Compares the controls just filled with the loaded settings: no change means that the found
    // port, mode and speed are stored already. For a new pad the message reads, say, "Found the
    // pad on COM3: protocol mode 2 at 19200 bit/s. Press Apply or OK to store it."
    const bool stored = Wanted(&shown, &problem) && m_settings.Changes(shown).empty();
    Say(L"Found the pad on " + Widen(pad.port.name) +
        (service ? L", which the pad service reads for every application, in" : L":") +
        L" protocol mode " + std::to_wstring(pad.mode) + L" at " + std::to_wstring(pad.speed) +
        L" bit/s." +
        (stored ? L" The settings say so already." : L" Press Apply or OK to store it."));
}

// After a search: the driver loaded again if it let go of the port.
void CPanelWindow::ResumeSession() {
    // A session whose port the service reads was not closed by StartFind, so it goes on without a
    // new load.
    if (!m_ink.Session().IsOpen()) OpenSession();
}

// Loads the driver for the test area and starts following it afresh. The log is followed before
// the driver is opened, so that the lines it writes while loading are not missed.
void CPanelWindow::OpenSession() {
    CTabletSession& session = m_ink.Session();
    m_sessionError.clear();
    // The driver's lines about its port, from this load on; and the
    // service's word anew, as soon as the driver says the service serves it.
    m_log.Follow(m_logPath, GetCurrentProcessId());
    // An answer from before this load may name another port, so it is dropped until a new one
    // comes.
    m_service.reset();
    m_serviceWatch.AskSoon();
    // A failure without a reason gets a general one, so that the status line has something to say
    // after "No test:".
    if (!session.Open(m_ink.Handle(), &m_sessionError) && m_sessionError.empty())
        m_sessionError = "the driver could not be loaded";
    const std::string path = session.LibraryPath();
    const std::string id = session.Identification();
    SetDlgItemTextW(m_window, IDC_PANEL_LIBRARY,
                    path.empty()
                        ? L"wintab32.dll: not loaded"
                        : Widen("Driver: " + path + (id.empty() ? "" : " (" + id + ")")).c_str());
    m_ink.Redraw();
    UpdateStatus();
}

// Builds the status line from scratch, on the timer and after events that change it. The order of
// the tests matters: a running search comes before a closed session, since the search may have
// closed it, and settings that name no usable port come before what the driver reports.
void CPanelWindow::UpdateStatus() {
    CTabletSession& session = m_ink.Session();
    std::wstring text;
    if (m_runner.Running()) {
        text = L"Paused while the ports are heard (" + std::to_wstring(m_findDone) + L" of " +
               std::to_wstring(m_findTotal) + L" done).";
    } else if (!session.IsOpen()) {
        text = L"No test: " + Widen(m_sessionError) + L".";
    } else {
        // What the driver loaded: the settings as they were at its load.
        const PanelValues loaded = m_settings.LoadedFor(m_settings.LoadedMode());
        m_log.Poll();
        // The service is asked just while it serves this driver. The answer comes back as a
        // message and leads to another update.
        if (m_log.Port() == CDriverLog::EPort::Shared)
            m_serviceWatch.AskEvery(GetTickCount(), kServiceAskMs);
        const std::wstring port = Widen(PortRead(loaded));
        if (!PanelFamilyOf(loaded.mode))
            text = L"No pad: protocol mode " + std::to_wstring(loaded.mode) + L" names no port";
        else if (platform::PortSettingNumber(loaded.port.c_str()) == 0)
            text = L"No pad: the port setting \u201c" + Widen(loaded.port) +
                   L"\u201d is not a port name (COM1 to COM256): choose the pad's port";
        else if (loaded.mode == 3)
            text = L"Key learning on " + port + L": protocol mode 3 gives no packets";
        else if (session.SessionPackets() > 0 && m_log.Port() != CDriverLog::EPort::Lost)
            text = L"Pad found on " + port;
        else
            text = PortState(port);
        // A full line reads, for example, "Pad found on COM3  ·  120 packets/s  ·  pen up  ·  4500
        // packets".
        text += L"  \u00b7  " + std::to_wstring(session.PacketsPerSecond(GetTickCount())) +
                L" packets/s  \u00b7  pen " + (session.PenDown() ? L"down" : L"up") +
                L"  \u00b7  " + std::to_wstring(session.Packets()) + L" packets";
    }
    HWND status = GetDlgItem(m_window, IDC_PANEL_STATUS);
    // Written just when it differs, so the text is not redrawn four times a second without need.
    if (WindowText(status) != text) SetWindowTextW(status, text.c_str());
}

// The port this load of the driver reads: the one its log names, or the one
// the pad service says it reads when the service serves it, else the one the
// settings name.
std::string CPanelWindow::PortRead(const PanelValues& loaded) const {
    // While the service serves the driver, the name in the log is passed over. Until the service
    // has answered with a port, the name from the settings is shown.
    if (m_log.Port() == CDriverLog::EPort::Shared) {
        if (m_service && PortOfService(*m_service) != 0)
            return "COM" + std::to_string(PortOfService(*m_service));
    } else if (!m_log.PortName().empty()) {
        return m_log.PortName();
    }
    return loaded.port.empty() ? "no port" : loaded.port;
}

void CPanelWindow::OnServiceAnswer(PadServiceState* answer) {
    std::unique_ptr<PadServiceState> state(answer);
    // An answer asked before the driver was loaded again says nothing of it.
    if (m_log.Port() != CDriverLog::EPort::Shared) return;
    // Kept by value, since the posted object is released at the end of this method. The immediate
    // update shows the service's port without waiting for the timer.
    m_service = *state;
    UpdateStatus();
}

// The driver's own word on its port, when no packet has come.
std::wstring CPanelWindow::PortState(const std::wstring& port) const {
    switch (m_log.Port()) {
        case CDriverLog::EPort::Busy: return L"Port busy: another program holds " + port;
        case CDriverLog::EPort::Absent:
            return L"No pad: " + port + L" does not exist (is the pad plugged in?)";
        case CDriverLog::EPort::Failed:
            return L"No pad: " + port + L" does not open (" + Widen(m_log.Reason()) + L")";
        // The one state that UpdateStatus also sends here when packets have come in this session.
        case CDriverLog::EPort::Lost:
            return L"No pad: " + port + L" went away; the driver waits for it";
        case CDriverLog::EPort::Open:
            return L"No pad answers on " + port + L" yet (the port is open): write on the pad";
        case CDriverLog::EPort::Shared:
            return L"The pad service reads " + port + L" for every application: write on the pad";
        // Covers the time before the driver has written a line about its port, and a state added
        // later without a text of its own.
        case CDriverLog::EPort::Unknown:
        default: return L"Waiting for the driver to open " + port;
    }
}

// Saves the drawing of the test session under a name the user picks. Each way out but a closed
// dialog leaves a message.
void CPanelWindow::SaveSvg() {
    CTabletSession& session = m_ink.Session();
    if (session.Packets() == 0) {
        Say(L"Nothing to save yet: write on the pad first.");
        return;
    }
    // The buffer serves both ways: it offers the first name and receives the full path chosen.
    wchar_t file[MAX_PATH] = L"signature.svg";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_window;
    // The filter is a list of pairs parted by nulls and closed by two; the literal's own
    // terminator supplies the second.
    ofn.lpstrFilter = L"SVG drawing (*.svg)\0*.svg\0All files\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"svg";
    // OFN_NOCHANGEDIR keeps the process's current directory as it was, whatever folder the user
    // browses to.
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
    // A cancelled dialog ends here without a message.
    if (!GetSaveFileNameW(&ofn)) return;
    std::string path, error;
    // SaveSvg takes a narrow path, so a name that the system's code page cannot hold is refused
    // here and not written under altered characters.
    if (!AnsiPath(file, &path)) {
        Say(L"Not saved: the file name has characters this system's code page lacks; choose "
            L"another name.");
        return;
    }
    if (!session.SaveSvg(path, &error)) {
        Say(L"Not saved: " + Widen(error) + L".");
        return;
    }
    Say(L"Saved the signature as " + std::wstring(file) + L".");
}
