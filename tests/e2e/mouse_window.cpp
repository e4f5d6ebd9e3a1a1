// A window that knows nothing of Wintab: it covers the virtual screen, on
// top, and records every mouse message it receives, in screen pixels, for
// the tests of mouse mode and of a system context's cursor. It also says
// what the system offers (synthetic pen input, the screen, the monitors).
//
// usage: mouse_window --info
//        mouse_window --record FILE --ready FILE --stop FILE
// The record's lines: "DOWN x y", "UP x y", "MOVE x y", "RDOWN x y", "RUP x
// y", each with "@ms" (timeGetTime); it is written when the stop file exists.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;
std::string g_stop;

void Note(const char* what, LPARAM lParam, HWND window) {
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(window, &p);
    char line[96];
    std::snprintf(line, sizeof line, "%s %ld %ld @%lu", what, static_cast<long>(p.x),
                  static_cast<long>(p.y), static_cast<unsigned long>(GetTickCount()));
    g_lines.push_back(line);
}

LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN: Note("DOWN", lParam, window); return 0;
        case WM_LBUTTONUP: Note("UP", lParam, window); return 0;
        case WM_RBUTTONDOWN: Note("RDOWN", lParam, window); return 0;
        case WM_RBUTTONUP: Note("RUP", lParam, window); return 0;
        case WM_MOUSEMOVE: Note("MOVE", lParam, window); return 0;
        case WM_TIMER:
            if (GetFileAttributesA(g_stop.c_str()) != INVALID_FILE_ATTRIBUTES) PostQuitMessage(0);
            return 0;
        default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info))
        std::printf("monitor %ld %ld %ld %ld%s\n", info.rcMonitor.left, info.rcMonitor.top,
                    info.rcMonitor.right - info.rcMonitor.left,
                    info.rcMonitor.bottom - info.rcMonitor.top,
                    (info.dwFlags & MONITORINFOF_PRIMARY) ? " primary" : "");
    return TRUE;
}

int Info() {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    const bool pen = user32 != nullptr &&
                     GetProcAddress(user32, "CreateSyntheticPointerDevice") != nullptr &&
                     GetProcAddress(user32, "InjectSyntheticPointerInput") != nullptr;
    std::printf("synthetic pen: %s\n", pen ? "yes" : "no");
    std::printf("screen %d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN),
                GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EnumDisplayMonitors(nullptr, nullptr, &PrintMonitor, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string record, ready;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--info") return Info();
        if (i + 1 >= argc) break;
        if (arg == "--record")
            record = argv[++i];
        else if (arg == "--ready")
            ready = argv[++i];
        else if (arg == "--stop")
            g_stop = argv[++i];
    }
    if (record.empty() || ready.empty() || g_stop.empty()) {
        std::fputs("usage: mouse_window --record FILE --ready FILE --stop FILE | --info\n", stderr);
        return 2;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "inkslab-mouse-window";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassA(&wc);
    HWND window =
        CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "mouse window", WS_POPUP | WS_VISIBLE,
                        GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                        nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) {
        std::fputs("mouse_window: no window\n", stderr);
        return 1;
    }
    SetForegroundWindow(window);
    SetTimer(window, 1, 50, nullptr);
    MSG msg;
    // Shown and painted before the test is told.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    UpdateWindow(window);
    if (FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    FILE* out = std::fopen(record.c_str(), "w");
    if (out == nullptr) return 1;
    for (const std::string& line : g_lines) std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
    return 0;
}
