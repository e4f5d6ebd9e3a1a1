// A point in a fake where the calling thread can be held until the test
// lets it go, so that a test can act at an exact moment of the driver's work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "support/hang_guard.h"

class CHoldPoint {
public:
    // The next Pass(at) blocks until Release().
    void Arm(std::uint64_t at) {
        std::lock_guard<std::mutex> g(m_mutex);
        m_armed = true;
        m_at = at;
    }
    // Whether a hold is armed, and where.
    bool ArmedAt(std::uint64_t* at) {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_armed) *at = m_at;
        return m_armed;
    }
    // Called by the fake on the driver's thread.
    void Pass(std::uint64_t value) {
        std::unique_lock<std::mutex> lk(m_mutex);
        if (!m_armed || value != m_at) return;
        m_armed = false;
        m_held = true;
        m_cv.notify_all();
        m_cv.wait(lk, [&] { return !m_held; });
    }
    // Real-time wait until a thread is held; false on time-out.
    bool WaitUntilHeld(int timeoutMs = kHangGuardMs) {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return m_held; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_armed = false;
            m_held = false;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_armed = false;
    bool m_held = false;
    std::uint64_t m_at = 0;
};
