// The full packet the driver builds for each point, and its output in the
// layout an application chose with lcPktData.
#pragma once

#include <cstddef>

#include "wintab/wintab.h"

// Every field up to PK_ORIENTATION; rotation is never written.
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
};

// Bytes one packet takes for lcPktData (pkContext is a handle: 4 bytes on
// 32-bit Windows, the largest packet there is 60 bytes).
std::size_t PacketSize(WTPKT pktData);

// Writes the selected fields in ascending bit order, back to back; returns
// the position after the last byte written.
BYTE* WritePacket(const FullPacket& pkt, WTPKT pktData, BYTE* out);
