// JPen, the Java pen library (src/main/c/windows/Access.c).
#include "entry_points.h"
#include "replay.h"

namespace {

constexpr WTPKT kPacketData =
    PK_STATUS | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_Z | PK_NORMAL_PRESSURE | PK_ORIENTATION;

struct Packet {
    UINT pkStatus;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    LONG pkZ;
    UINT pkNormalPressure;
    ORIENTATION pkOrientation;
};

}  // namespace

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    r.Load("Wintab32.dll");
    const auto info = r.Need<wt::InfoA>("WTInfoA");
    const auto open = r.Need<wt::OpenA>("WTOpenA");
    const auto get = r.Need<wt::GetSetA>("WTGetA");
    const auto enable = r.Need<wt::Enable>("WTEnable");
    const auto packet = r.Need<wt::Packet>("WTPacket");
    const auto close = r.Need<wt::Close>("WTClose");

    // The default context as it is: its output extents are the valuator
    // ranges.
    LOGCONTEXTA lc{};
    info(WTI_DEFCONTEXT, 0, &lc);
    lc.lcOptions |= CXO_MESSAGES;
    lc.lcPktData = lc.lcMoveMask = kPacketData;
    lc.lcPktMode = 0;
    const HCTX ctx = open(r.Window(), &lc, FALSE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");
    AXIS pressure{};
    info(WTI_DEVICES, DVC_NPRESSURE, &pressure);
    // The valuators run over 0 .. the output extents, Y up; the Java side
    // draws with Y down.
    const LONG rangeX = lc.lcOutExtX, rangeY = lc.lcOutExtY;
    r.Rect(0, 0, rangeX, rangeY);

    // JPen enables only a context that WTGetA reports disabled; its own copy
    // says what it passed in.
    LOGCONTEXTA state = lc;
    get(ctx, &state);
    if (!(state.lcStatus & CXS_DISABLED))
        r.Stop("enable", "WTGetA reports the context enabled: JPen never calls WTEnable(TRUE)");
    enable(ctx, TRUE);

    bool down = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        Packet p{};
        if (!packet(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p)) return;
        // Proximity from pkStatus, not from WT_PROXIMITY.
        const bool inProximity = !(p.pkStatus & TPS_PROXIMITY);
        const bool tip = inProximity && (p.pkButtons & 1);
        const double pr = pressure.axMax > 0 ? double(p.pkNormalPressure) / pressure.axMax : 0.0;
        if (tip)
            r.Point(p.pkX, rangeY - p.pkY, pr);
        else if (down)
            r.PenUp();
        down = tip;
    });
    r.Run();
    close(ctx);
    r.Finish();
}
