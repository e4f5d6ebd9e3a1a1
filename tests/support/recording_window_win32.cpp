// The Windows recording window (see recording_window_win32.h).
#if defined(_WIN32)

#include <windows.h>

#include <chrono>

#include "support/recording_window_win32.h"

namespace {

constexpr char kClassName[] = "InkSlabRecordingWindow";

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Set only between creation and destruction, so the system's own
    // creation and destruction messages are not recorded.
    auto* self = reinterpret_cast<CRecordingWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return self->Send(msg, wParam, lParam);
}

void RegisterClassOnce() {
    static const ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClassName;
        return RegisterClassA(&wc);
    }();
    (void)atom;
}

}  // namespace

CRecordingWindow::CRecordingWindow() {
    RegisterClassOnce();
    HWND hwnd = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (hwnd) SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = hwnd;
}

CRecordingWindow::~CRecordingWindow() {
    if (!m_window) return;
    SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);  // what is still posted to it goes with it
}

std::intptr_t CRecordingWindow::Send(std::uint32_t msg, std::uintptr_t wParam,
                                     std::intptr_t lParam) {
    // What was posted before this send comes first, as it did in time.
    DrainPosted();
    m_messages.push_back({true, msg, wParam, lParam});
    return 0;
}

void CRecordingWindow::DrainPosted() const {
    MSG m;
    // PeekMessage also delivers messages other threads send to the window
    // (through the window procedure), before the posted ones it returns.
    while (m_window && PeekMessageA(&m, m_window, 0, 0, PM_REMOVE))
        m_messages.push_back({false, m.message, m.wParam, m.lParam});
}

std::vector<RecordedMessage> CRecordingWindow::Messages() const {
    DrainPosted();
    return m_messages;
}

std::size_t CRecordingWindow::Count() const {
    DrainPosted();
    return m_messages.size();
}

void CRecordingWindow::Clear() {
    DrainPosted();
    m_messages.clear();
}

bool CRecordingWindow::WaitForCount(std::size_t n, int timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        DrainPosted();
        if (m_messages.size() >= n) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // Short slices, so that a wake-up missed between the drain and the
        // wait costs little.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left < 10 ? left : 10),
                                  QS_POSTMESSAGE | QS_SENDMESSAGE);
    }
}

#endif
