/*
 * Compares two driver states field by field; one differing field among five is enough.
 */
#include "pad-service/settings_watch.h"

bool PadSettingsDiffer(const DriverState& a, const DriverState& b) {
    return a.nPressureThreshold != b.nPressureThreshold || a.nSumLen != b.nSumLen ||
           a.nPortNumber != b.nPortNumber || a.nPortSpeed != b.nPortSpeed ||
           a.nProtocolMode != b.nProtocolMode;
}
