// The full packet the driver builds for each point, and its output in the
// layout an application chose with lcPktData.
#pragma once

#include <cstddef>

#include "wintab/wintab.h"

// Every field up to PK_ROTATION. The pad measures neither orientation nor
// rotation: both stay zero, but each takes its place in the layout.
struct FullPacket {
    HCTX pkContext;
    UINT pkStatus;
    DWORD pkTime;
    WTPKT pkChanged;
    UINT pkSerialNumber;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    LONG pkZ;
    UINT pkNormalPressure;
    UINT pkTangentPressure;
    ORIENTATION pkOrientation;
    ROTATION pkRotation;
};

// Bytes one packet takes for lcPktData (bits above PK_ROTATION take none).
// pkContext is a handle: 4 bytes in a 32-bit build (the largest packet is 72
// bytes), 8 in a 64-bit one, where applications declare PACKET with natural
// alignment, so that with PK_CONTEXT selected a packet's size is a multiple
// of 8 (the largest is 80).
std::size_t PacketSize(WTPKT pktData);

// Writes the selected fields in ascending bit order, back to back, and zeros
// in the padding that ends a 64-bit packet with PK_CONTEXT; returns the
// position after the packet.
BYTE* WritePacket(const FullPacket& pkt, WTPKT pktData, BYTE* out);
