// DriverState: the settings the driver read at load, the record every part
// that reads a setting is given. Written once while the driver loads, only
// read afterwards.
#pragma once

#include <cstdint>

#include "core/profile.h"
#include "wintab/wintab.h"

struct DriverState {
    std::int32_t nPressureThreshold = 0;
    std::int32_t nSumLen = 0;
    std::int32_t nPortNumber = 0;
    std::uint32_t nPortSpeed = 0;
    std::int32_t nProtocolMode = 0;
    // The Compatibility this process goes by: the program's override where
    // there is one, else the global setting.
    ECompatibility eCompatibility = ECompatibility::Auto;
    ECompatibilitySource eCompatibilitySource = ECompatibilitySource::Setting;
};
