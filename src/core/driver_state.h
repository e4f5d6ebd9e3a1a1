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
    ECompatibility eCompatibility = ECompatibility::Auto;  // the Compatibility setting
};
