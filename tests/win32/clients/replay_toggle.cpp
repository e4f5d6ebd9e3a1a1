// A client that disables its context and enables it again at once every
// 300 ms while the pen draws, as an application does at each focus change
// within itself (the vendor's samples disable on WM_ACTIVATE off and enable
// on it on). Otherwise as the samples: the default system context, the
// virtual screen as output, relative buttons. Every point of the signature
// must arrive.
#include <cstring>

#include "entry_points.h"
#include "replay.h"
#include "win32_host.h"

namespace {

constexpr WTPKT kPacketData = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
constexpr std::uint32_t kToggleEveryMs = 300;

struct Packet {
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    UINT pkNormalPressure;
};

}  // namespace

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    r.Load("Wintab32.dll");
    const auto info = r.Need<wt::InfoA>("WTInfoA");
    const auto open = r.Need<wt::OpenA>("WTOpenA");
    const auto enable = r.Need<wt::Enable>("WTEnable");
    const auto overlap = r.Need<wt::Enable>("WTOverlap");
    const auto packet = r.Need<wt::Packet>("WTPacket");
    const auto close = r.Need<wt::Close>("WTClose");

    LOGCONTEXTA lc{};
    if (info(WTI_DEFSYSCTX, 0, &lc) != sizeof(LOGCONTEXTA))
        r.Stop("context", "WTInfoA(WTI_DEFSYSCTX) does not answer 172");
    AXIS x{}, y{}, pressure{};
    info(WTI_DEVICES, DVC_X, &x);
    info(WTI_DEVICES, DVC_Y, &y);
    info(WTI_DEVICES, DVC_NPRESSURE, &pressure);
    std::strcpy(lc.lcName, "Toggling");
    lc.lcOptions |= CXO_MESSAGES;
    lc.lcPktData = lc.lcMoveMask = kPacketData;
    lc.lcPktMode = PK_BUTTONS;
    lc.lcInOrgX = 0;
    lc.lcInOrgY = 0;
    lc.lcInExtX = x.axMax;
    lc.lcInExtY = y.axMax;
    const host::ScreenRect screen = host::VirtualScreen();
    lc.lcOutOrgX = screen.x;
    lc.lcOutOrgY = screen.y;
    lc.lcOutExtX = screen.width;
    lc.lcOutExtY = -screen.height;
    r.Rect(screen.x, screen.y, screen.x + screen.width, screen.y + screen.height);
    const HCTX ctx = open(r.Window(), &lc, TRUE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");

    int toggles = 0;
    r.Every(kToggleEveryMs, [&] {
        // Its messages would keep the client from ever falling quiet.
        if (r.HarnessDone()) return;
        enable(ctx, FALSE);
        enable(ctx, TRUE);
        overlap(ctx, TRUE);
        ++toggles;
    });
    bool down = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        Packet p{};
        if (!packet(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p)) return;
        const WORD change = static_cast<WORD>(p.pkButtons >> 16);
        if (change == TBN_DOWN) {
            down = true;
        } else if (change == TBN_UP && down) {
            down = false;
            r.PenUp();
            return;
        }
        if (down) {
            const double pr = pressure.axMax > 0 ? double(p.pkNormalPressure) / pressure.axMax : 0;
            r.Point(p.pkX, p.pkY, pr);
        }
    });
    r.Run();
    close(ctx);
    r.Note("disabled and enabled again " + std::to_string(toggles) + " times");
    r.Finish();
}
