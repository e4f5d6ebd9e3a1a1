// CMessageWindow: a message-only window (no screen, works headless) that
// receives the Wintab messages of a context, and the message loop that
// delivers them, in the order they were sent or posted, to a handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct HWND__;  // the window handle's tag, as Windows declares it

class CMessageWindow {
public:
    using Handler =
        std::function<void(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)>;

    // The handler sees every message in the Wintab range WT_DEFBASE ..
    // WT_DEFBASE + 0x7FFF (so contexts with any message base reach it); it
    // may call back into the Wintab library.
    explicit CMessageWindow(Handler handler);
    ~CMessageWindow();
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;

    // Creates the window on the calling thread, which must also pump it.
    bool Create();
    HWND__* Handle() const { return m_window; }
    const std::string& Error() const { return m_error; }

    // Delivers waiting messages until `done` answers true or `timeoutMs`
    // has passed, sleeping in between for at most `pollMs` (so that `done`
    // may watch things other than messages). True when `done` ended it.
    bool PumpUntil(const std::function<bool()>& done, std::uint32_t timeoutMs,
                   std::uint32_t pollMs = 10);
    // Delivers whatever is waiting now, without blocking.
    void PumpPending();

    // Used by the window procedure.
    void Deliver(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

private:
    Handler m_handler;
    HWND__* m_window = nullptr;
    std::string m_error;
};
