#pragma once
#include <cstdint>
// Time stamps for queued points (milliseconds of the system counter).
std::uint32_t NextTimestamp(std::uint32_t stepHalfMs);
// The three words of the clock state back to zero, as at a fresh load.
void ResetPacketClock();
