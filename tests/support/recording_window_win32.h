// The Windows recording window: a real message-only window made on the
// thread that constructs it. Messages sent from that thread reach it at once,
// as SendMessage to a window of the same thread does; sent from another
// thread they arrive while the owner drains. Posted messages wait in the
// thread's queue until a reader below drains them, in order. Use it on the
// thread that made it. Included through recording_window.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "support/hang_guard.h"
#include "support/recorded_message.h"

class CRecordingWindow {
public:
    CRecordingWindow();
    virtual ~CRecordingWindow();
    CRecordingWindow(const CRecordingWindow&) = delete;
    CRecordingWindow& operator=(const CRecordingWindow&) = delete;

    HWND__* Handle() const { return m_window; }

    std::vector<RecordedMessage> Messages() const;
    std::size_t Count() const;
    void Clear();
    // Waits (real time, draining) until at least n messages arrived; false on
    // time-out.
    bool WaitForCount(std::size_t n, int timeoutMs = kHangGuardMs) const;

    // One message sent to the window, called by its window procedure; what
    // it returns is the send's result. Records it; a test may add to that.
    virtual std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

private:
    // Moves what was posted to the window so far into the record.
    void DrainPosted() const;

    HWND__* m_window = nullptr;
    mutable std::vector<RecordedMessage> m_messages;
};
