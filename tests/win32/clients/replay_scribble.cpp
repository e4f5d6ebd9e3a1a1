// ScribbleDemo, one of the Wintab vendor's public samples: the default
// system context as it is, with only lcOutExtY negated, and pkX, pkY taken
// as screen pixels; it draws a line from each packet to the next while the
// pressure is above 0. The points must lie on the screen, the right way up.
#include <cstring>

#include "replay.h"
#include "vendor_sample.h"
#include "win32_host.h"

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    const sample::Api api = sample::LoadWintab(r);

    LOGCONTEXTA lc{};
    if (api.info(WTI_DEFSYSCTX, 0, &lc) != sizeof(LOGCONTEXTA))
        r.Stop("context", "WTInfoA(WTI_DEFSYSCTX) does not answer 172");
    const auto [x, y, pressure] = sample::ReadAxes(r, api.info);

    std::strcpy(lc.lcName, "ScribbleDemo");
    lc.lcOptions |= CXO_MESSAGES;
    lc.lcPktData = lc.lcMoveMask = sample::kPacketData;
    lc.lcPktMode = 0;
    lc.lcOutExtY = -lc.lcOutExtY;  // screen orientation; the rectangle as it is
    // It draws on the screen, whatever the context says.
    const host::ScreenRect screen = host::VirtualScreen();
    r.Rect(screen.x, screen.y, screen.x + screen.width, screen.y + screen.height);
    const HCTX ctx = api.open(r.Window(), &lc, FALSE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");
    sample::Activate(api, ctx, TRUE);

    bool drawing = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        sample::Packet p{};
        if (!api.packet(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p)) return;
        if (p.pkNormalPressure > 0) {
            r.Point(p.pkX, p.pkY,
                    pressure.axMax > 0 ? double(p.pkNormalPressure) / pressure.axMax : 0);
            drawing = true;
        } else if (drawing) {
            r.PenUp();
            drawing = false;
        }
    });
    r.Run();
    sample::Activate(api, ctx, FALSE);
    api.close(ctx);
    r.Finish();
}
