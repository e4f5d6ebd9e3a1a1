// The Linux recording window: a host object that records every message the
// driver posts or sends, in order, with the thread-safe access a message
// loop would give. Included through recording_window.h.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "support/hang_guard.h"
#include "support/recorded_message.h"

class CRecordingWindow : public HWND__ {
public:
    HWND__* Handle() { return this; }

    bool Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        Add({false, msg, wParam, lParam});
        return true;
    }
    std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        Add({true, msg, wParam, lParam});
        return 0;
    }

    std::vector<RecordedMessage> Messages() const {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_messages;
    }
    std::size_t Count() const {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_messages.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> g(m_mutex);
        m_messages.clear();
    }
    // Waits (real time) until at least n messages arrived; false on time-out.
    bool WaitForCount(std::size_t n, int timeoutMs = kHangGuardMs) const {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                             [&] { return m_messages.size() >= n; });
    }

private:
    void Add(const RecordedMessage& m) {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_messages.push_back(m);
        }
        m_cv.notify_all();
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::vector<RecordedMessage> m_messages;
};
