// The device description the load gives the driver: the WTI_DEVICES
// blocks for the protocol mode's pad geometry.
#pragma once

#include "core/device_description.h"
#include "wintab/wintab.h"

struct DriverState;

inline constexpr char kDeviceName[] = "inkSlab Device ";

// The largest pressure the mode's frames can carry: 255 where long frames
// are descrambled (mode 0) or teach the key (mode 3), 127 in plain long
// frames (mode 1) and short ones (mode 2 and the unknown modes).
LONG PressureMaxForMode(int protocolMode);

// Both device blocks for the settings' protocol mode; once, at load.
DeviceDescription SetupDeviceInfo(const DriverState& state);
