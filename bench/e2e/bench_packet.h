// The packet layout both halves of the end-to-end benchmark ask for: the
// native run's client and the Win32 client under Wine.
#pragma once

#include "wintab/wintab.h"

namespace bench {

constexpr WTPKT kLayout = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;

// Fields in ascending bit order: pkButtons, pkX, pkY, pkNormalPressure.
struct Packet {
    DWORD buttons;
    LONG x;
    LONG y;
    UINT pressure;
};
static_assert(sizeof(Packet) == 16, "four 32-bit fields");

}  // namespace bench
