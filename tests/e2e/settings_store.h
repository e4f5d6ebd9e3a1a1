// Writes the driver's settings into the current user's registry, as an
// installer or a configuration tool would, before the test loads the DLL
// (the driver reads its settings once, at load).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Setting {
    std::string name;
    std::string text;                  // stored as REG_SZ when binary is empty
    std::vector<std::uint8_t> binary;  // stored as REG_BINARY when not empty
};

// Replaces every value under HKCU\Software\Corvane\inkSlab by `settings`.
bool StoreSettings(const std::vector<Setting>& settings, std::string& error);

// Settings and DLL load of concurrent test clients in one Wine prefix must
// not interleave: a named mutex (shared through the prefix's wineserver)
// spans "write the settings, load the library".
void LockSettings();
void UnlockSettings();

}  // namespace e2e
