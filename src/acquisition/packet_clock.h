// Time stamps for queued points, in milliseconds of the system counter. A
// point that comes before real time has reached the previous stamp plus the
// nominal interval (step / 2 ms) gets exactly that, so a burst is spaced
// evenly; once real time has caught up, the stamp is real time again.
#pragma once

#include <cstdint>

// The clock state: three words.
struct PacketClock {
    std::uint32_t dwLastRaw;    // timeGetTime reading of the previous call
    std::uint32_t dwLastStamp;  // stamp handed out by the previous call
    std::uint16_t wHalfMsAcc;   // running stamp in half-ms, modulo 65536
};

// One clock for the life of the reader that owns it (a load): stamps keep
// increasing across port opens and worker runs. The reader's thread only.
class CPacketClock {
public:
    std::uint32_t NextTimestamp(std::uint32_t stepHalfMs);
    // The three words back to zero, as at a fresh load.
    void Reset() { m_state = PacketClock{0, 0, 0}; }
    // The state, exposed so that tests can start from a given one.
    PacketClock State() const { return m_state; }
    void SetState(const PacketClock& state) { m_state = state; }

private:
    PacketClock m_state{0, 0, 0};
};
