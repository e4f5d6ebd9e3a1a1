// The Win32 services the benchmark client needs beyond the Wintab client
// library, in plain types, so that the Wintab vocabulary never meets
// <windows.h>.
#pragma once

#include <cstdint>
#include <string>

namespace benchhost {

// QueryPerformanceCounter in nanoseconds. Under Wine it counts
// CLOCK_MONOTONIC_RAW, the pad's clock.
std::uint64_t CounterNs();
// Stores a text value under HKEY_CURRENT_USER\Software\Corvane\inkSlab.
bool StoreSetting(const std::string& name, const std::string& text);

}  // namespace benchhost
