/*
 * Prepares a tablet for a client in steps: resolve the entry points, open a context on a device,
 * then list the active cursors that can send packets to it. Match later ties a packet back to an
 * entry of that list. Failure in the first two steps ends the process through CReplay, so callers
 * have no error value to test.
 */
#include "gtk_wintab.h"

namespace gtk {

Api LoadApi(replay::CReplay& r) {
    r.Load(replay::CReplay::SystemLibrary());
    // Must follow the field order of Api: WTGetA and WTSetA share a type, as do WTEnable and
    // WTOverlap, so a swap would still compile.
    return {r.Need<wt::InfoA>("WTInfoA"),
            r.Need<wt::InfoW>("WTInfoW"),
            r.Need<wt::Enable>("WTEnable"),
            r.Need<wt::OpenA>("WTOpenA"),
            r.Need<wt::GetSetA>("WTGetA"),
            r.Need<wt::GetSetA>("WTSetA"),
            r.Need<wt::Enable>("WTOverlap"),
            r.Need<wt::Packet>("WTPacket"),
            r.Need<wt::QueueSizeSet>("WTQueueSizeSet")};
}

HCTX OpenDeviceContext(replay::CReplay& r, const Api& api, UINT dev, const AXIS& x, const AXIS& y) {
    LOGCONTEXTA lc{};
    if (api.infoA(WTI_DSCTXS + dev, 0, &lc) == 0) api.infoA(WTI_DEFSYSCTX, 0, &lc);
    lc.lcOptions |= CXO_MESSAGES | CXO_CSRMESSAGES;
    lc.lcStatus = 0;
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = lc.lcMoveMask = kPacketData;
    lc.lcPktMode = 0;
    lc.lcBtnUpMask = lc.lcBtnDnMask = ~0u;
    lc.lcOutOrgX = x.axMin;
    lc.lcOutOrgY = y.axMin;
    lc.lcOutExtX = x.axMax - x.axMin + 1;
    lc.lcOutExtY = y.axMax - y.axMin + 1;
    // Negated only after the inclusive size is taken: an axis from 0 to 999 gives 1000, then
    // -1000, and Rect subtracts that to reach 1000.
    lc.lcOutExtY = -lc.lcOutExtY;
    const HCTX ctx = api.openA(r.Window(), &lc, TRUE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");
    r.Rect(lc.lcOutOrgX, lc.lcOutOrgY, lc.lcOutOrgX + lc.lcOutExtX, lc.lcOutOrgY - lc.lcOutExtY);
    return ctx;
}

std::vector<Device> ActiveCursors(replay::CReplay& r, const Api& api, UINT dev, HCTX ctx,
                                  const AXIS& x, const AXIS& y, const AXIS& pressure) {
    UINT first = 0, count = 0;
    api.infoA(WTI_DEVICES + dev, DVC_FIRSTCSR, &first);
    api.infoA(WTI_DEVICES + dev, DVC_NCSRTYPES, &count);
    std::vector<Device> out;
    for (UINT c = first; c < first + count; ++c) {
        BOOL active = 0;
        api.infoA(WTI_CURSORS + c, CSR_ACTIVE, &active);
        if (!active) continue;
        char16_t name[64] = {};
        api.infoW(WTI_CURSORS + c, CSR_NAME, name);
        WTPKT axes = 0;
        api.infoA(WTI_CURSORS + c, CSR_PKTDATA, &axes);
        out.push_back({ctx, c, axes, x, y, pressure});
        r.Note("device: cursor " + std::to_string(c));
    }
    if (out.empty()) r.Note("no active cursor: no device, every packet is dropped");
    return out;
}

// The result points into the caller's vector, so it lasts only until that vector changes.
const Device* Match(const std::vector<Device>& devices, const Packet& p) {
    for (const Device& d : devices)
        if (d.context == p.pkContext && d.cursor == p.pkCursor) return &d;
    return nullptr;
}

}  // namespace gtk
