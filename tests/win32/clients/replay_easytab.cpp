// The EasyTab single-header tablet library that small paint programs embed,
// and (argument "variant") one paint program's own copy of it. Both look up
// their entry points and the four manager names, use A names only and need
// WTInfoA(0, 0, NULL) to answer.
// Upstream: WTInfoA(WTI_DDCTXS, 0) into a zeroed record, used whatever the
// answer; output the screen (Y down), the system rectangle the screen;
// opened enabled; pkX, pkY are screen pixels, and a point is drawn while the
// pressure is above 0.
// The variant: the default system context with output = input (Y negated),
// lcPktRate from DVC_PKTRATE; right after the open WTQueueSizeGet and
// WTQueueSizeSet(128), whose FALSE fails its load; pkButtons read as bits
// (tip, lower and upper barrel button), ORed over each batch that
// WTPacketsGet gives on a message; it draws while the tip touches and no
// barrel button is held, and empties its queue on WT_PROXIMITY. (The program
// sees a stroke's end only when its pen-up packet comes in a batch of its
// own, which depends on how fast it takes its messages; the replay ends the
// stroke at the pen-up packet wherever it comes, so that what it draws says
// what the driver gave.)
#include <algorithm>
#include <string>
#include <vector>

#include "entry_points.h"
#include "replay.h"
#include "vendor_sample.h"
#include "win32_host.h"

namespace {

// The same packet as the vendor's samples declare: absolute buttons,
// position, pressure.
using Packet = sample::Packet;
constexpr WTPKT kPacketData = sample::kPacketData;

constexpr DWORD kTip = 1;
constexpr DWORD kBarrels = 2 | 4;
constexpr int kQueue = 128;

struct Api {
    wt::InfoA info;
    wt::OpenA open;
    wt::Close close;
    wt::Packet packet;
    wt::PacketsGet packetsGet;
    wt::QueueSizeGet queueSizeGet;
    wt::QueueSizeSet queueSizeSet;
};

Api LoadEasyTab(replay::CReplay& r) {
    r.Load("Wintab32.dll");
    Api api{};
    api.info = r.Need<wt::InfoA>("WTInfoA");
    api.open = r.Need<wt::OpenA>("WTOpenA");
    api.close = r.Need<wt::Close>("WTClose");
    api.packet = r.Need<wt::Packet>("WTPacket");
    api.packetsGet = r.Need<wt::PacketsGet>("WTPacketsGet");
    api.queueSizeGet = r.Need<wt::QueueSizeGet>("WTQueueSizeGet");
    api.queueSizeSet = r.Need<wt::QueueSizeSet>("WTQueueSizeSet");
    r.Need<wt::MgrOpen>("WTMgrOpen");
    r.Need<wt::MgrClose>("WTMgrClose");
    r.Need<wt::MgrDefContext>("WTMgrDefContext");
    r.Need<wt::MgrDefContextEx>("WTMgrDefContextEx");
    if (api.info(0, 0, nullptr) == 0) r.Stop("wintab", "WTInfoA(0, 0, NULL) answers 0");
    return api;
}

void FillPacketFields(LOGCONTEXTA* lc) {
    lc->lcPktData = kPacketData;
    lc->lcOptions |= CXO_MESSAGES;
    lc->lcPktMode = 0;
    lc->lcMoveMask = kPacketData;
    lc->lcBtnUpMask = lc->lcBtnDnMask;
}

double Pressure(const AXIS& axis, UINT p) { return axis.axMax > 0 ? double(p) / axis.axMax : 0; }

void Upstream(replay::CReplay& r, const Api& api) {
    LOGCONTEXTA lc{};
    const UINT size = api.info(WTI_DDCTXS, 0, &lc);
    r.Note("WTI_DDCTXS answers " + std::to_string(size) + (size == 0 ? ": a zero input area" : ""));
    AXIS x{}, y{}, pressure{};
    api.info(WTI_DEVICES, DVC_X, &x);
    api.info(WTI_DEVICES, DVC_Y, &y);
    api.info(WTI_DEVICES, DVC_NPRESSURE, &pressure);
    FillPacketFields(&lc);
    const host::ScreenRect screen = host::VirtualScreen();
    lc.lcOutOrgX = lc.lcOutOrgY = 0;
    lc.lcOutExtX = screen.width;
    lc.lcOutExtY = -screen.height;
    lc.lcSysOrgX = lc.lcSysOrgY = 0;
    lc.lcSysExtX = screen.width;
    lc.lcSysExtY = screen.height;
    r.Rect(0, 0, screen.width, screen.height);
    const HCTX ctx = api.open(r.Window(), &lc, TRUE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");
    bool drawing = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        Packet p{};
        if (!api.packet(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p)) return;
        if (p.pkNormalPressure > 0) {
            r.Point(p.pkX, p.pkY, Pressure(pressure, p.pkNormalPressure));
            drawing = true;
        } else if (drawing) {
            r.PenUp();
            drawing = false;
        }
    });
    r.Run();
    api.close(ctx);
}

void Variant(replay::CReplay& r, const Api& api) {
    UINT rate = 0;
    api.info(WTI_DEVICES, DVC_PKTRATE, &rate);
    LOGCONTEXTA lc{};
    if (api.info(WTI_DEFSYSCTX, 0, &lc) != sizeof lc)
        r.Stop("context", "WTInfoA(WTI_DEFSYSCTX) does not answer 172");
    AXIS pressure{};
    api.info(WTI_DEVICES, DVC_NPRESSURE, &pressure);
    FillPacketFields(&lc);
    lc.lcPktRate = std::min<UINT>(200, rate);
    lc.lcOutExtX = lc.lcInExtX;
    lc.lcOutExtY = -lc.lcInExtY;
    r.Rect(lc.lcOutOrgX, lc.lcOutOrgY, lc.lcOutOrgX + lc.lcInExtX, lc.lcOutOrgY + lc.lcInExtY);
    const HCTX ctx = api.open(r.Window(), &lc, TRUE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");
    const int queue = api.queueSizeGet(ctx);
    if (!api.queueSizeSet(ctx, kQueue))
        r.Stop("queue", "WTQueueSizeSet(128) failed (WTQueueSizeGet said " + std::to_string(queue) +
                            "): the tablet does not load");
    std::vector<Packet> batch(kQueue);
    bool drawing = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t, std::intptr_t) {
        if (msg == WT_PROXIMITY) {
            api.packetsGet(ctx, kQueue, batch.data());  // emptied
            return;
        }
        if (msg != WT_PACKET) return;
        const int n = api.packetsGet(ctx, kQueue, batch.data());
        DWORD buttons = 0;
        for (int i = 0; i < n; ++i) buttons |= batch[i].pkButtons;
        const bool draws = (buttons & kTip) != 0 && (buttons & kBarrels) == 0;
        for (int i = 0; i < n; ++i) {
            const Packet& p = batch[i];
            if (draws && (p.pkButtons & kTip) && p.pkNormalPressure > 0) {
                r.Point(p.pkX, p.pkY, Pressure(pressure, p.pkNormalPressure));
                drawing = true;
            } else if (drawing && !(p.pkButtons & kTip)) {
                r.PenUp();
                drawing = false;
            }
        }
    });
    r.Run();
    api.close(ctx);
}

}  // namespace

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    const Api api = LoadEasyTab(r);
    if (r.HasArgument("variant"))
        Variant(r, api);
    else
        Upstream(r, api);
    r.Finish();
}
