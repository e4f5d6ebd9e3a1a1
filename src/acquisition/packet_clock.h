#pragma once
#include <cstdint>
// Time stamps for queued points, in milliseconds of the system counter. A
// point that comes before real time has reached the previous stamp plus the
// nominal interval (step / 2 ms) gets exactly that, so a burst is spaced
// evenly; once real time has caught up, the stamp is real time again.
// Worker thread only.
std::uint32_t NextTimestamp(std::uint32_t stepHalfMs);
// The three words of the clock state back to zero, as at a fresh load.
void ResetPacketClock();

// The clock state, exposed so that tests can start from a given state.
struct PacketClock {
    std::uint32_t dwLastRaw;    // timeGetTime reading of the previous call
    std::uint32_t dwLastStamp;  // stamp handed out by the previous call
    std::uint16_t wHalfMsAcc;   // running stamp in half-ms, modulo 65536
};
PacketClock GetPacketClock();
void SetPacketClock(const PacketClock& state);
