// The packet layout wtcapture asks for. A Wintab application defines its
// own PACKET from the bits it puts in lcPktData: the selected fields, in
// ascending bit order, 4 bytes each.
#pragma once

#include "wintab/wintab.h"

constexpr WTPKT kCapturePacketData = PK_TIME | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;

struct CapturePacket {
    DWORD pkTime;           // PK_TIME 0x0004
    DWORD pkButtons;        // PK_BUTTONS 0x0040
    LONG pkX;               // PK_X 0x0080
    LONG pkY;               // PK_Y 0x0100
    UINT pkNormalPressure;  // PK_NORMAL_PRESSURE 0x0400
};

static_assert(sizeof(CapturePacket) == 20, "five 4-byte fields, no gaps");
