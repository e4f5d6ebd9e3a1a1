// A client in the style of the Wintab vendor's public samples (PressureTest,
// CADTest): the default system context with input 0 .. axMax and the virtual
// screen as output (Y down), opened disabled and enabled on activation,
// relative buttons, points drawn at pkX, pkY as screen coordinates.
#include <cstring>

#include "entry_points.h"
#include "replay.h"
#include "vendor_sample.h"
#include "win32_host.h"

namespace {

constexpr WTPKT kPacketData = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;

// WTPacket writes the fields chosen by lcPktData one after another, in Wintab's fixed order, so
// this struct must have exactly one member for each bit of kPacketData. A bit added there without
// its member here would shift the later fields and write past the end.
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
    const auto packet = r.Need<wt::Packet>("WTPacket");
    const auto close = r.Need<wt::Close>("WTClose");

    if (info(0, 0, nullptr) == 0) r.Stop("info", "WTInfoA(0, 0, NULL) answers 0: no Wintab");
    LOGCONTEXTA lc{};
    if (info(WTI_DEFSYSCTX, 0, &lc) != sizeof(LOGCONTEXTA))
        r.Stop("context", "WTInfoA(WTI_DEFSYSCTX) does not answer 172");
    const auto [x, y, pressure] = sample::ReadAxes(r, info);

    std::strcpy(lc.lcName, "PressureTest");
    lc.lcOptions |= CXO_MESSAGES;
    lc.lcPktData = lc.lcMoveMask = kPacketData;
    lc.lcPktMode = PK_BUTTONS;  // relative buttons
    lc.lcInOrgX = 0;
    lc.lcInOrgY = 0;
    lc.lcInExtX = x.axMax;
    lc.lcInExtY = y.axMax;
    const host::ScreenRect screen = host::VirtualScreen();
    // Input Y runs up and screen Y down, so the negative Y extent turns the picture over. With
    // axMax 10000 and a screen 1080 high starting at 0, input Y 2500 comes out as (10000 - 2500) *
    // 1080 / 10000 = 810.
    lc.lcOutOrgX = screen.x;
    lc.lcOutOrgY = screen.y;
    lc.lcOutExtX = screen.width;
    lc.lcOutExtY = -screen.height;
    r.Rect(screen.x, screen.y, screen.x + screen.width, screen.y + screen.height);
    const HCTX ctx = open(r.Window(), &lc, FALSE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");
    enable(ctx, TRUE);  // WM_ACTIVATE

    bool down = false, sawDown = false;
    int packets = 0;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        Packet p{};
        // lParam carries the context and wParam the packet's serial number. A packet that can't be
        // fetched is skipped and not counted.
        if (!packet(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p)) return;
        ++packets;
        // With relative buttons the high word tells what changed in this packet. Moves in between
        // carry no change, so down has to remember the stroke.
        const WORD change = static_cast<WORD>(p.pkButtons >> 16);
        if (change == TBN_DOWN) {
            down = sawDown = true;  // PressureTest beeps here
        } else if (change == TBN_UP && down) {
            // The release packet returns here and adds no point, while the press packet falls
            // through and gives the stroke its first one.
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
    // A run without packets passes this check, as it says nothing about the buttons.
    if (packets > 0 && !sawDown)
        r.Stop("buttons", "no packet said the tip went down (HIWORD(pkButtons) == TBN_DOWN)");
    r.Finish();
}
