// What GTK 3.24 and GTK 2.24 (as GIMP 2.10 uses it) share in their Wintab
// code: the nine entry points, the context they open on each device, the
// queue they ask for, and their PACKET.
#pragma once

#include <string>
#include <vector>

#include "entry_points.h"
#include "replay.h"

namespace gtk {

struct Api {
    wt::InfoA infoA;
    wt::InfoW infoW;
    wt::Enable enable;
    wt::OpenA openA;
    wt::GetSetA getA;
    wt::GetSetA setA;
    wt::Enable overlap;
    wt::Packet packet;
    wt::QueueSizeSet queueSizeSet;
};
// Loads <system folder>\Wintab32.dll and resolves the nine names; GTK gives
// up on the tablet when one is missing.
Api LoadApi(replay::CReplay& r);

constexpr WTPKT kPacketData =
    PK_CONTEXT | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;

struct Packet {
    HCTX pkContext;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    UINT pkNormalPressure;
    ORIENTATION pkOrientation;
};

// A device as GTK keeps it: one per active cursor of a context.
struct Device {
    HCTX context;
    UINT cursor;
    WTPKT axes;  // CSR_PKTDATA
    AXIS x, y, pressure;
};

// Opens GTK's context on device dev (its axes as the output rectangle, Y
// negated) and asks for a queue from 128 down to 1.
HCTX OpenDeviceContext(replay::CReplay& r, const Api& api, UINT dev, const AXIS& x, const AXIS& y);
// The active cursors of the device, each a GTK device.
std::vector<Device> ActiveCursors(replay::CReplay& r, const Api& api, UINT dev, HCTX ctx,
                                  const AXIS& x, const AXIS& y, const AXIS& pressure);
// The device a packet belongs to, or null: GTK drops it then.
const Device* Match(const std::vector<Device>& devices, const Packet& p);

}  // namespace gtk
