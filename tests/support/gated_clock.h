// A manual clock whose next sleep of a given length can be held until the
// test lets it go, so that a test can act while the driver is inside a
// sleep (a port open sleeps 200 ms before it returns).
#pragma once

#include <cstdint>

#include "support/hang_guard.h"
#include "support/hold_point.h"
#include "support/manual_clock.h"

class CGatedClock : public CManualClock {
public:
    using CManualClock::CManualClock;

    void Sleep(std::uint32_t ms) override {
        m_hold.Pass(ms);
        CManualClock::Sleep(ms);
    }

    // The next Sleep(ms) blocks until Release().
    void HoldNextSleep(std::uint32_t ms) { m_hold.Arm(ms); }
    bool WaitUntilHeld(int timeoutMs = kHangGuardMs) { return m_hold.WaitUntilHeld(timeoutMs); }
    void Release() { m_hold.Release(); }

private:
    CHoldPoint m_hold;
};
