// lcMoveMask: which of the pen's moves make packets. A point of a stroke
// under way makes one when a field that lcMoveMask and lcPktData both hold
// differs from the last point queued for the context: the position on the
// pad (PK_X, PK_Y, in the pad's lines) or the pressure
// (PK_NORMAL_PRESSURE). As Wintab has it, the bits of the buttons, the time
// stamp and the serial number make no moves, and no other field changes
// while the pen moves. A stroke's first and last points always make packets
// (the tip going down and up): the dispatcher never asks about them.
#pragma once

#include "core/line.h"
#include "wintab/wintab.h"

// What a move is compared with: the last point queued for the context.
struct MoveBaseline {
    bool bAny = false;  // a point was queued
    LONG x = 0;
    LONG y = 0;
    UINT width = 0;
};

MoveBaseline MoveBaselineOf(const CLine& point);

// Whether the move makes a packet for a context with these masks.
bool MakesMovePacket(const CLine& point, const MoveBaseline& last, WTPKT moveMask, WTPKT pktData);
