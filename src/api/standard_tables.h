// What the standard profile describes: the packet fields the driver fills,
// the three cursors as clients number them (0 a puck, 1 the pen, 2 an
// eraser), and the cursor records.
#pragma once

#include <cstddef>

#include "wintab/wintab.h"

// The fields every packet carries real values in.
inline constexpr WTPKT kDeliveredPacketData = PK_CONTEXT | PK_STATUS | PK_TIME | PK_SERIAL_NUMBER |
                                              PK_CURSOR | PK_BUTTONS | PK_X | PK_Y |
                                              PK_NORMAL_PRESSURE;

inline constexpr UINT kStandardCursorCount = 3;
inline constexpr UINT kPenCursor = 1;  // pkCursor % 3 == 1 is a pen to clients
// A general stylus, as clients test it: (type & 0x0006) == 0x0002.
inline constexpr UINT kPenCursorType = 0x0802;
inline constexpr UINT kEraserCursorType = 0x080A;

// The Wintab version the standard profile answers (1.4).
inline constexpr WORD kStandardWintabVersion = 0x0104;

// One cursor's answers, by CSR_ index.
struct CursorRecord {
    char name[40];
    BOOL active;
    WTPKT pktData;
    BYTE buttons;
    BYTE buttonBits;
    char buttonNames[32];  // zero-terminated names, an empty one ends them
    std::size_t buttonNamesSize;
    BYTE buttonMap[32];
    BYTE sysButtonMap[32];
    BYTE npButton;
    UINT npButtonMarks[2];
    UINT npResponse[2];
    BYTE tpButton;
    UINT tpButtonMarks[2];
    UINT tpResponse[2];
    DWORD physId;
    UINT mode;
    UINT minPktData;
    UINT minButtons;
    UINT capabilities;
    UINT type;
};

// The record of cursor 0, 1 or 2 for the protocol mode's pressure range.
CursorRecord StandardCursor(UINT cursor, LONG pressureMax);
