// WTPacketsGet and WTPacket: queued points as packets of a context.
#include "api/fetch_packet.h"
#include "core/api_trace.h"
#include "core/driver.h"
#include "wintab/wintab_api.h"

extern "C" int WINAPI WTPacketsGet(HCTX hCtx, int cMaxPkts, LPVOID lpPkts) {
    // The trace name is "WTPacketGets", not the entry point's own name: kept
    // as it is on purpose, for whatever watches the traces.
    ApiTrace("WTPacketGets");
    // The context decides layout and mapping (a one-at-a-time context
    // whatever hCtx is); before any context was opened there is nothing to
    // map with.
    CDriver* driver = LoadedDriver();
    if (!driver) return 0;
    ContextRef context = driver->ContextForCall(hCtx);
    ContextView view;
    if (!driver->Contexts().View(context, &view)) return 0;
    const WTPKT pktData = view.record.lcPktData;
    if (!lpPkts || cMaxPkts <= 0) return 0;
    BYTE* out = static_cast<BYTE*>(lpPkts);
    int count = 0;
    FullPacket pkt;
    while (count < cMaxPkts && FetchPacket(hCtx, view, *context, &pkt)) {
        out = WritePacket(pkt, pktData, out);
        ++count;
    }
    return count;
}

extern "C" BOOL WINAPI WTPacket(HCTX hCtx, UINT /*wSerial*/, LPVOID lpPkt) {
    ApiTrace("WTPacket");
    // The serial number is not looked at: the oldest point is taken.
    return WTPacketsGet(hCtx, 1, lpPkt);
}
