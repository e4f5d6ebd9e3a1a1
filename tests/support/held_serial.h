// A serial line that passes every call to another one but can hold the
// reader just before a chosen byte, so that a test can make requests at an
// exact point of the stream.
#pragma once

#include <atomic>
#include <cstdint>

#include "support/forwarding_serial.h"
#include "support/hang_guard.h"
#include "support/hold_point.h"

class CHeldSerial : public CForwardingSerial {
public:
    using CForwardingSerial::CForwardingSerial;

    // The ReadByte call made once `delivered` bytes have come through in all
    // blocks until Release(); 0 holds the next read.
    void HoldBeforeByte(std::uint64_t delivered) { m_hold.Arm(delivered); }
    bool WaitUntilHeld(int timeoutMs = kHangGuardMs) { return m_hold.WaitUntilHeld(timeoutMs); }
    void Release() { m_hold.Release(); }

    bool ReadByte(platform::Port p, std::uint8_t* byte, std::uint32_t* count) override {
        m_hold.Pass(m_delivered.load());
        bool ok = CForwardingSerial::ReadByte(p, byte, count);
        if (ok && count && *count == 1) ++m_delivered;
        return ok;
    }

    // Bytes read together count as delivered too, and never run past the
    // byte a hold is set before: the reader then comes to it with a read of
    // its own.
    bool ReadWaiting(platform::Port p, std::uint8_t* buffer, std::uint32_t size,
                     std::uint32_t* count) override {
        std::uint64_t at = 0;
        if (m_hold.ArmedAt(&at) && at >= m_delivered.load()) {
            const std::uint64_t room = at - m_delivered.load();
            if (room < size) size = static_cast<std::uint32_t>(room);
        }
        bool ok = CForwardingSerial::ReadWaiting(p, buffer, size, count);
        if (ok && count) m_delivered += *count;
        return ok;
    }

private:
    CHoldPoint m_hold;
    std::atomic<std::uint64_t> m_delivered{0};  // bytes returned by ReadByte
};
