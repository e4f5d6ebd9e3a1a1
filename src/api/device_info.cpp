#include "api/device_info.h"

#include <cstring>

#include "api/standard_tables.h"
#include "core/driver_state.h"

DeviceInfoBlock DeviceInfo{};
DeviceInfoBlock StandardDeviceInfo{};

PadGeometry GeometryForMode(int protocolMode) {
    if (protocolMode == 2) return {1200, 600, 0x012C0011, 0x012C0011, 100};
    return {4075, 2415, 0x043412B7, 0x04321B3C, 400};
}

LONG PressureMaxForMode(int protocolMode) {
    const bool longFrames = protocolMode == 0 || protocolMode == 1 || protocolMode == 3;
    return longFrames ? 255 : 127;
}

void SetupDeviceInfo(DriverState* state) {
    const PadGeometry g = GeometryForMode(state->nProtocolMode);
    DeviceInfoBlock d{};
    std::memcpy(d.dvcName, kDeviceName, sizeof kDeviceName);
    d.dvcHardware = HWC_TOUCH | HWC_HARDPROX;
    d.dvcNCsrTypes = 1;
    d.dvcFirstCsr = 0;
    d.dvcPktRate = g.nPacketRate;
    d.dvcPktData = PK_X | PK_Y;
    d.dvcX = {0, g.nXLines, TU_INCHES, g.fxXResolution};
    d.dvcY = {0, g.nYLines, TU_INCHES, g.fxYResolution};
    d.dvcZ = {0, 0, TU_NONE, 1};
    d.dvcNPressure = {0, 127, TU_NONE, 1};
    d.dvcTPressure = {0, 0, TU_NONE, 1};
    DeviceInfo = d;

    // Three cursors as clients number them (the pen is cursor 1), what is
    // delivered, relative buttons, and the mode's real pressure range.
    d.dvcNCsrTypes = kStandardCursorCount;
    d.dvcPktData = kDeliveredPacketData;
    d.dvcPktMode = PK_BUTTONS;
    d.dvcNPressure = {0, PressureMaxForMode(state->nProtocolMode), TU_NONE, 1};
    StandardDeviceInfo = d;
}
