#pragma once

#include <string>

class CKey;
struct DriverState;

// Fills the settings fields of the record from the registry: the protocol
// mode and the Compatibility setting (the program's own where
// Applications\<program> has one), then the four that the mode's settings
// family names. Through an open settings key, or one opened for it.
void LoadSettings(CKey& key, DriverState* state);
void LoadSettings(DriverState* state);

// The diagnostic log's file: the environment variable INKSLAB_TRACE, else
// the TraceFile setting (REG_SZ, a path); empty when neither names one.
std::string TraceFileSetting(CKey& key);
std::string TraceFileSetting();
