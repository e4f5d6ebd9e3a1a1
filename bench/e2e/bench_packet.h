// What both halves of the end-to-end benchmark (the native run's client and
// the Win32 client under Wine) ask of the driver: the settings they store,
// the context and the packet layout.
#pragma once

#include <string>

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

// The settings of one protocol mode on one port ("COMn") and speed, under
// every name a mode may read them from. store(name, text) gives false when
// it failed; all are stored even so, and false comes back.
template <class Store>
bool StoreSettings(int mode, const std::string& port, const std::string& speed, Store&& store) {
    bool ok = store("protocolMode", std::to_string(mode));
    for (const char* name : {"PortNr", "bsPortNumber", "ePortNumber"}) ok = store(name, port) && ok;
    for (const char* name : {"PortSpeed", "bsPortSpeed", "ePortSpeed"})
        ok = store(name, speed) && ok;
    return ok;
}

// c holds the default context: the capture layout, with output extents
// equal to the input ranges, so that packets give device units back exactly.
inline void UseBenchLayout(LOGCONTEXTA* c) {
    c->lcPktData = kLayout;
    c->lcOutOrgX = 0;
    c->lcOutOrgY = 0;
    c->lcOutExtX = c->lcInExtX - c->lcInOrgX;
    c->lcOutExtY = c->lcInExtY - c->lcInOrgY;
}

}  // namespace bench
