#include "config/load_settings.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "config/key.h"
#include "core/driver_state.h"
#include "core/profile.h"
#include "core/protocol_modes.h"

namespace {

// "COMn": only the last character names the port; a non-digit gives 0.
std::int32_t PortNumberOf(const std::string& name) {
    if (name.empty()) return 0;
    const char last[2] = {name.back(), '\0'};
    return std::atoi(last);
}

bool SameWord(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return i == text.size() && word[i] == '\0';
}

}  // namespace

ECompatibility ParseCompatibility(const std::string& text) {
    if (SameWord(text, "classic")) return ECompatibility::Classic;
    if (SameWord(text, "standard")) return ECompatibility::Standard;
    return ECompatibility::Auto;
}

void LoadSettings(DriverState* state) {
    CKey key;
    state->nProtocolMode = key.ReadIntSetting("protocolMode");
    // Read in every protocol mode.
    state->eCompatibility = ParseCompatibility(key.ReadStringSetting("Compatibility"));
    const SettingsFamily* family = ProtocolModeOf(state->nProtocolMode).settings;
    if (!family) return;  // the four fields keep what they hold
    state->nPressureThreshold = key.ReadIntSetting(family->pressureThreshold);
    state->nSumLen = key.ReadIntSetting(family->sumLen);
    state->nPortSpeed = static_cast<std::uint32_t>(key.ReadIntSetting(family->portSpeed));
    state->nPortNumber = PortNumberOf(key.ReadStringSetting(family->portName));
}
