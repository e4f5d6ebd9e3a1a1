// CCaptureWindow: the host window of a native Wintab client. The driver
// posts to it from its worker thread and sends to it on the client's
// thread; both land in one queue that the client drains in arrival order,
// as a Win32 message loop would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/platform.h"

struct WindowMessage {
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class CCaptureWindow : public HWND__ {
public:
    bool Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_queue.push_back({msg, wParam, lParam});
        }
        m_cv.notify_one();
        return true;
    }
    // Only the client's own thread sends (WTOpenA, WTClose), so queuing the
    // message keeps its place in the order and cannot deadlock.
    std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        Post(msg, wParam, lParam);
        return 0;
    }
    // The next message, waiting at most until the deadline.
    std::optional<WindowMessage> Next(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lk(m_mutex);
        if (!m_cv.wait_until(lk, deadline, [&] { return !m_queue.empty(); })) return std::nullopt;
        WindowMessage m = m_queue.front();
        m_queue.pop_front();
        return m;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<WindowMessage> m_queue;
};
