// Two contexts in one process, both enabled over the whole pad: the one on
// top gets the strokes; once the second stroke has ended the client brings
// the other to the top with WTOverlap, and the strokes that follow go
// there (the pad waits for the move before the third). Every stroke arrives
// whole at one context.
#include <cstring>
#include <string>

#include "entry_points.h"
#include "replay.h"
#include "win32_host.h"

namespace {

constexpr WTPKT kPacketData = PK_CONTEXT | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;

struct Packet {
    HCTX pkContext;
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
    std::strcpy(lc.lcName, "Lower");
    const HCTX lower = open(r.Window(), &lc, TRUE);
    std::strcpy(lc.lcName, "Upper");
    const HCTX upper = open(r.Window(), &lc, TRUE);  // opened last: on top
    if (lower == nullptr || upper == nullptr) r.Stop("open", "WTOpenA failed for two contexts");
    if (lower == upper) r.Stop("open", "the two contexts have one handle");

    int strokes[2] = {0, 0};  // [0] upper, [1] lower
    HCTX stroke = nullptr;    // the context of the stroke under way
    bool moved = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        const HCTX from = reinterpret_cast<HCTX>(lParam);
        Packet p{};
        if (!packet(from, static_cast<UINT>(wParam), &p)) return;
        if (p.pkContext != from) r.Stop("packet", "pkContext is not the context of WT_PACKET");
        const WORD change = static_cast<WORD>(p.pkButtons >> 16);
        if (change == TBN_DOWN) {
            // A stroke that starts after the move must go to the context
            // moved up; one may still have started above before it.
            if (moved && from == upper && strokes[1] > 0)
                r.Stop("route", "a stroke went to the context moved down");
            stroke = from;
            ++strokes[from == upper ? 0 : 1];
        } else if (from != stroke) {
            r.Stop("whole", "one stroke reached both contexts");
        }
        if (change == TBN_UP) {
            r.PenUp();
            stroke = nullptr;
            if (!moved && strokes[0] == 2) {
                overlap(lower, TRUE);
                moved = true;
                r.Signal("moved");  // the pad draws on
            }
            return;
        }
        const double pr = pressure.axMax > 0 ? double(p.pkNormalPressure) / pressure.axMax : 0;
        r.Point(p.pkX, p.pkY, pr);
    });
    r.Run();
    close(upper);
    close(lower);
    r.Note("strokes: " + std::to_string(strokes[0]) + " to the upper context, " +
           std::to_string(strokes[1]) + " to the lower one after WTOverlap");
    if (strokes[0] < 2 || strokes[1] < 2)
        r.Stop("route", "the strokes did not follow the overlap order");
    r.Finish();
}
