#include "config/load_settings.h"

#include <cstdlib>
#include <string>

#include "config/key.h"
#include "config/program_profiles.h"
#include "core/driver_state.h"
#include "core/profile.h"
#include "core/protocol_modes.h"
#include "platform/platform.h"
#include "platform/port_names.h"

void LoadSettings(DriverState* state) {
    CKey key;
    LoadSettings(key, state);
}

void LoadSettings(CKey& key, DriverState* state) {
    state->nProtocolMode = key.ReadIntSetting("protocolMode");
    // Read in every protocol mode; the program's own value overrides it.
    char program[kProgramNameSize];
    if (!platform::ProgramFileName(program, sizeof program)) program[0] = '\0';
    state->eCompatibility = CompatibilityOf(program, &state->eCompatibilitySource);
    const SettingsFamily* family = ProtocolModeOf(state->nProtocolMode).settings;
    if (!family) return;  // the four fields keep what they hold
    state->nPressureThreshold = key.ReadIntSetting(family->pressureThreshold);
    state->nSumLen = key.ReadIntSetting(family->sumLen);
    state->nPortSpeed = static_cast<std::uint32_t>(key.ReadIntSetting(family->portSpeed));
    // 0 for a text that names no port: nothing is opened, rather than a
    // default port that may be someone else's device.
    state->nPortNumber =
        platform::PortSettingNumber(key.ReadStringSetting(family->portName).c_str());
}

std::string TraceFileSetting(CKey& key) {
    if (const char* env = std::getenv("INKSLAB_TRACE"); env != nullptr && *env != '\0') return env;
    return key.ReadTextSetting("TraceFile");
}

std::string TraceFileSetting() {
    CKey key;
    return TraceFileSetting(key);
}
