/*
 * Receives messages on an invisible window and hands those in the Wintab range to a handler.
 * Create registers the class and passes the object's address to the window, where the window
 * procedure finds it again and calls Deliver. Nothing posted arrives until the creating thread
 * runs PumpPending or PumpUntil, so the handler runs inside those calls.
 */
#include "message_window.h"

#include <windows.h>

#include "win32_host.h"

namespace {

constexpr char kClassName[] = "WintabClientMessageWindow";
// Written as numbers because this file includes <windows.h>, whose type names would clash with
// those of wintab.h. The range ends at 0xFFEF.
constexpr UINT kWintabFirst = 0x7FF0;
constexpr UINT kWintabLast = 0x7FF0 + 0x7FFF;

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the pointer given to CreateWindowExA. Messages that come before it find
    // no object and get the default handling, as does WM_NCCREATE itself, which must succeed for
    // the window to be created.
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CMessageWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && msg >= kWintabFirst && msg <= kWintabLast) {
        self->Deliver(msg, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

CMessageWindow::CMessageWindow(Handler handler) : m_handler(std::move(handler)) {}

CMessageWindow::~CMessageWindow() {
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

bool CMessageWindow::Create() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA cls = {};
    cls.lpfnWndProc = WindowProc;
    cls.hInstance = instance;
    cls.lpszClassName = kClassName;
    // A second window in the same process finds the class registered.
    if (RegisterClassA(&cls) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        m_error = "cannot register the window class (" + host::LastErrorText() + ")";
        return false;
    }
    m_window =
        CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    if (m_window == nullptr) {
        m_error = "cannot create the message window (" + host::LastErrorText() + ")";
        return false;
    }
    return true;
}

void CMessageWindow::Deliver(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    if (m_handler) {
        m_handler(msg, wParam, lParam);
    }
}

void CMessageWindow::PumpPending() {
    MSG msg;
    // The null window takes the messages of every window on this thread.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps and asks done before looking at the clock, so even a timeout of 0 delivers what is waiting
// and asks once.
bool CMessageWindow::PumpUntil(const std::function<bool()>& done, std::uint32_t timeoutMs,
                               std::uint32_t pollMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        if (done && done()) {
            return true;
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            return false;
        }
        // With 1000 ms allowed, 990 gone and a poll of 20, it waits 10; a new message ends the
        // wait early.
        DWORD wait = timeoutMs - elapsed;
        if (wait > pollMs) {
            wait = pollMs;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    }
}
