// The pad as WTI_DEVICES describes it: the block that index 0 returns whole,
// once as the classic answer and once as the standard one. Made at load for
// the protocol mode's pad (api/device_info.h), part of the driver object,
// read-only afterwards.
#pragma once

#include <cstddef>

#include "wintab/wintab.h"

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

struct DeviceDescription {
    DeviceInfoBlock classic{};   // DeviceInfo: the classic answer
    DeviceInfoBlock standard{};  // the standard answer
};
