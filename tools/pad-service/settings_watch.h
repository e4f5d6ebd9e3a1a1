// Whether the pad's settings as stored now differ from the ones the service
// reads by: a new port, speed, mode, threshold or averaging. The service
// asks at every enable of a context, and when the settings window says it
// stored new ones, and then moves its reading to them (pad_acquisition.h).
#pragma once

#include "core/driver_state.h"

// Whether what the reading goes by differs (the profile does not count:
// each client's driver keeps its own).
bool PadSettingsDiffer(const DriverState& a, const DriverState& b);
