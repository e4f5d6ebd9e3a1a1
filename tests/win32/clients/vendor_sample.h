// What the Wintab vendor's public samples share: CAD Test's and
// ScribbleDemo's LoadWintab looks up every entry point they call and the four
// manager calls, and gives up ("Wintab not available") when one is missing,
// though neither sample calls a manager; each sample reads the device's axes;
// and on activation each enables its context and brings it to the top.
#pragma once

#include "entry_points.h"
#include "replay.h"

namespace sample {

struct Api {
    wt::InfoA info;
    wt::OpenA open;
    wt::Close close;
    wt::Packet packet;
    wt::Enable enable;
    wt::Enable overlap;
    wt::MgrOpen mgrOpen;
    wt::MgrClose mgrClose;
    wt::MgrDefContext mgrDefContext;
    wt::MgrDefContextEx mgrDefContextEx;
};

// A missing name is a STOP at "wintab"; WTInfoA(0, 0, NULL) answering 0 too.
Api LoadWintab(replay::CReplay& r);

// The device's axes every sample reads: DVC_X and DVC_Y must answer an AXIS
// (else a STOP at "axes"); DVC_NPRESSURE gives the pressure's range.
struct Axes {
    AXIS x, y, pressure;
};
Axes ReadAxes(replay::CReplay& r, wt::InfoA info);

// WM_ACTIVATE: WTEnable(ctx, active), then WTOverlap(ctx, active).
void Activate(const Api& api, HCTX ctx, BOOL active);

// The packet both samples declare: absolute buttons, position, pressure.
struct Packet {
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    UINT pkNormalPressure;
};
inline constexpr WTPKT kPacketData = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;

}  // namespace sample
