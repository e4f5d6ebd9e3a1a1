// DeviceInfo: the WTI_DEVICES block that index 0 returns whole, filled once
// at load for the protocol mode's pad geometry.
#pragma once

#include <cstddef>

#include "wintab/wintab.h"

struct DriverState;

struct DeviceInfoBlock {
    char dvcName[40];
    UINT dvcHardware;
    UINT dvcNCsrTypes;
    UINT dvcFirstCsr;
    UINT dvcPktRate;
    WTPKT dvcPktData;
    WTPKT dvcPktMode;
    WTPKT dvcCsrData;
    int dvcXMargin;
    int dvcYMargin;
    int dvcZMargin;
    AXIS dvcX;
    AXIS dvcY;
    AXIS dvcZ;
    AXIS dvcNPressure;
    AXIS dvcTPressure;
    AXIS dvcOrientation[3];
    AXIS dvcRotation[3];
    char dvcPnpId[52];
};
static_assert(sizeof(DeviceInfoBlock) == 308, "WTI_DEVICES block is 308 bytes");
static_assert(offsetof(DeviceInfoBlock, dvcHardware) == 40);
static_assert(offsetof(DeviceInfoBlock, dvcX) == 80);
static_assert(offsetof(DeviceInfoBlock, dvcOrientation) == 160);
static_assert(offsetof(DeviceInfoBlock, dvcRotation) == 208);
static_assert(offsetof(DeviceInfoBlock, dvcPnpId) == 256);

// All zero until SetupDeviceInfo runs; read-only afterwards. DeviceInfo is
// the classic answer, StandardDeviceInfo the standard one.
extern DeviceInfoBlock DeviceInfo;
extern DeviceInfoBlock StandardDeviceInfo;

inline constexpr char kDeviceName[] = "inkSlab Device ";

// The largest pressure the mode's frames can carry: 255 where long frames
// are descrambled (mode 0) or teach the key (mode 3), 127 in plain long
// frames (mode 1) and short ones (mode 2 and the unknown modes).
LONG PressureMaxForMode(int protocolMode);

// Fills both device blocks for the protocol mode; once, at load.
void SetupDeviceInfo(DriverState* state);
