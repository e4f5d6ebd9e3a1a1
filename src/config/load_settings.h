#pragma once

#include <cstdint>
#include <string>

#include "core/profile.h"

struct DriverState;

// Fills the settings fields of the record from the registry.
void LoadSettings(DriverState* state);

// The value names that one protocol mode reads.
struct SettingsFamily {
    const char* pressureThreshold;
    const char* sumLen;
    const char* portSpeed;
    const char* portName;
};

// Null for a mode that reads no family (its fields keep their values).
const SettingsFamily* SettingsFamilyOf(std::int32_t mode);

// The Compatibility setting: "classic" or "standard" in any letter case;
// anything else (the default "auto" included) is auto.
ECompatibility ParseCompatibility(const std::string& text);
