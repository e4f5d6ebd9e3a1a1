#include "api/device_info.h"

#include <cstring>

#include "api/standard_tables.h"
#include "core/driver_state.h"
#include "core/protocol_modes.h"

LONG PressureMaxForMode(int protocolMode) {
    // On the wire every byte after a frame's header has bit 7 clear: only a
    // descrambled pressure byte (and a key frame's) spans all eight bits.
    const ProtocolMode& mode = ProtocolModeOf(protocolMode);
    const bool fullByte = mode.frames == FrameKind::kLong &&
                          (mode.descrambling == Descrambling::kOn || mode.learnsKey);
    return fullByte ? 255 : 127;
}

DeviceDescription SetupDeviceInfo(const DriverState& state) {
    const PadGeometry& g = ProtocolModeOf(state.nProtocolMode).geometry;
    DeviceDescription out;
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
    out.classic = d;

    // Three cursors as clients number them (the pen is cursor 1), what is
    // delivered, relative buttons, and the mode's real pressure range.
    d.dvcNCsrTypes = kStandardCursorCount;
    d.dvcPktData = kDeliveredPacketData;
    d.dvcPktMode = PK_BUTTONS;
    d.dvcNPressure = {0, PressureMaxForMode(state.nProtocolMode), TU_NONE, 1};
    out.standard = d;
    return out;
}
