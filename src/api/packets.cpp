// WTPacketsGet and WTPacket: queued points as packets of the context.
#include "api/fetch_packet.h"
#include "core/api_trace.h"
#include "core/context_lookup.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
#include "wintab/wintab_api.h"

extern "C" int WINAPI WTPacketsGet(HCTX hCtx, int cMaxPkts, LPVOID lpPkts) {
    // The trace name is "WTPacketGets", not the entry point's own name: kept
    // as it is on purpose, for whatever watches the traces.
    CTraceCall call(EApi::WTPacketsGet, "hCtx %p, cMaxPkts %d, lpPkts %p", static_cast<void*>(hCtx),
                    cMaxPkts, lpPkts);
    // Before any context was opened there is nothing to map with.
    const QueueContext c = ContextForHandle(hCtx);
    if (!c.context || !c.pQueue || cMaxPkts <= 0) return call.Returns(0);
    // A standard call without a buffer flushes; classic answers 0 and
    // leaves the queue as it is.
    if (!lpPkts) return call.Returns(c.policy->QueueCalls() ? c.pQueue->DropHead(cMaxPkts) : 0);
    CPacketWriter writer(hCtx, c, CPacketWriter::EMode::kTake, lpPkts);
    // Each packet is a step of its own against the worker's appends.
    int count = 0;
    while (count < cMaxPkts && c.pQueue->ConsumeHead(writer)) ++count;
    return call.Returns(count);
}

extern "C" BOOL WINAPI WTPacket(HCTX hCtx, UINT wSerial, LPVOID lpPkt) {
    CTraceCall call(EApi::WTPacket, "hCtx %p, wSerial %u, lpPkt %p", static_cast<void*>(hCtx),
                    wSerial, lpPkt);
    const QueueContext c = ContextForHandle(hCtx);
    // Classic: the serial number is not looked at, the oldest point is taken.
    if (!c.policy->QueueCalls()) return call.Returns(WTPacketsGet(hCtx, 1, lpPkt));
    if (!c.context || !c.pQueue) return call.Returns(0);
    // Without a buffer the packets through wSerial go all the same.
    if (!lpPkt) return call.Returns(c.pQueue->ConsumeThrough(wSerial, [](const CLine&) {}) ? 1 : 0);
    CPacketWriter writer(hCtx, c, CPacketWriter::EMode::kTake, lpPkt);
    return call.Returns(c.pQueue->ConsumeThrough(wSerial, writer) ? 1 : 0);
}
