// CAD Test, one of the Wintab vendor's public samples: the first of the
// device's default contexts (WTI_DDCTXS + i, walked until an answer is 0),
// output 0 .. axMax - axMin + 2 on each axis with Y up, opened enabled; it
// draws the pen's position in that area.
#include <cstring>
#include <string>

#include "replay.h"
#include "vendor_sample.h"

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    const sample::Api api = sample::LoadWintab(r);

    UINT contexts = 0;
    LOGCONTEXTA lc{};
    for (LOGCONTEXTA any{}; api.info(WTI_DDCTXS + contexts, 0, &any) != 0; ++contexts) {
        if (contexts == 0) lc = any;
        if (contexts == 16) break;  // far more devices than a pad has
    }
    if (contexts == 0) r.Stop("context", "WTI_DDCTXS answers 0: no device context to open");
    r.Note(std::to_string(contexts) + " device context(s)");
    const auto [x, y, pressure] = sample::ReadAxes(r, api.info);

    std::strcpy(lc.lcName, "CADTest");
    lc.lcOptions |= CXO_MESSAGES;
    lc.lcPktData = lc.lcMoveMask = sample::kPacketData;
    lc.lcPktMode = 0;
    lc.lcOutOrgX = lc.lcOutOrgY = 0;
    lc.lcOutExtX = x.axMax - x.axMin + 2;
    lc.lcOutExtY = y.axMax - y.axMin + 2;  // Y up
    const LONG width = lc.lcOutExtX, height = lc.lcOutExtY;
    r.Rect(0, 0, width, height);
    const HCTX ctx = api.open(r.Window(), &lc, TRUE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");
    sample::Activate(api, ctx, TRUE);

    bool down = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        sample::Packet p{};
        if (!api.packet(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p)) return;
        const bool tip = (p.pkButtons & 1) != 0 && p.pkNormalPressure > 0;
        if (tip) {
            const double pr = pressure.axMax > 0 ? double(p.pkNormalPressure) / pressure.axMax : 0;
            r.Point(p.pkX, height - p.pkY, pr);  // drawn in a window, Y down
        } else if (down) {
            r.PenUp();
        }
        down = tip;
    });
    r.Run();
    sample::Activate(api, ctx, FALSE);
    api.close(ctx);
    r.Finish();
}
