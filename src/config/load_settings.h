#pragma once

#include <string>

#include "core/profile.h"

struct DriverState;

// Fills the settings fields of the record from the registry: the protocol
// mode and the Compatibility setting, then the four that the mode's
// settings family names.
void LoadSettings(DriverState* state);

// The Compatibility setting: "classic" or "standard" in any letter case;
// anything else (the default "auto" included) is auto.
ECompatibility ParseCompatibility(const std::string& text);
// Its word: "classic", "standard" or "auto".
const char* CompatibilityName(ECompatibility compatibility);

// The diagnostic log's file: the environment variable INKSLAB_TRACE, else
// the TraceFile setting (REG_SZ, a path); empty when neither names one.
std::string TraceFileSetting();
