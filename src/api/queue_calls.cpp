// The calls that look into the queue by position and by serial number:
// WTPacketsPeek, WTDataGet, WTDataPeek, WTQueuePacketsEx, WTQueuePackets.
// A classic context answers fixed constants (0, nothing written: its
// packets carry no serial), which applications written for this driver
// expect; a standard one answers from its queue. Every one but
// WTQueuePackets is a call the classic driver did not serve: under auto it
// is evidence, and moves its context to the standard policy where it can.
#include "api/fetch_packet.h"
#include "core/api_trace.h"
#include "core/context_lookup.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
#include "wintab/wintab_api.h"

namespace {

// The packets with serials wBegin .. wEnd: the oldest cMaxPkts of them are
// copied (and taken off when take is set), *lpNPkts says how many; the
// result is how many the range holds. A range that holds none writes
// nothing. Without a buffer nothing is copied or taken.
int DataInRange(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, int* lpNPkts,
                bool take) {
    NoteContextEvidence(take ? "WTDataGet" : "WTDataPeek", hCtx);
    const QueueContext c = ContextForHandle(hCtx);
    if (!c.policy->QueueCalls() || !c.context || !c.pQueue) return 0;
    const int max = lpPkts && cMaxPkts > 0 ? cMaxPkts : 0;
    const auto mode = take ? CPacketWriter::EMode::kTake : CPacketWriter::EMode::kPeek;
    CPacketWriter writer(hCtx, c, mode, lpPkts);
    const int found = c.pQueue->VisitRange(wBegin, wEnd, max, take, writer);
    if (found > 0 && lpNPkts) *lpNPkts = writer.Written();
    return found;
}

}  // namespace

extern "C" {

int WINAPI WTPacketsPeek(HCTX hCtx, int cMaxPkts, LPVOID lpPkts) {
    CTraceCall call(EApi::WTPacketsPeek, "hCtx %p, cMaxPkts %d, lpPkts %p",
                    static_cast<void*>(hCtx), cMaxPkts, lpPkts);
    NoteContextEvidence("WTPacketsPeek", hCtx);
    const QueueContext c = ContextForHandle(hCtx);
    if (!c.policy->QueueCalls()) return call.Returns(0);
    if (!c.context || !c.pQueue || cMaxPkts <= 0) return call.Returns(0);
    // Without a buffer: how many a get would take.
    if (!lpPkts) return call.Returns(c.pQueue->PeekHead(cMaxPkts, [](const CLine&) {}));
    CPacketWriter writer(hCtx, c, CPacketWriter::EMode::kPeek, lpPkts);
    return call.Returns(c.pQueue->PeekHead(cMaxPkts, writer));
}

int WINAPI WTDataGet(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, int* lpNPkts) {
    CTraceCall call(
        EApi::WTDataGet, "hCtx %p, wBegin %u, wEnd %u, cMaxPkts %d, lpPkts %p, lpNPkts %p",
        static_cast<void*>(hCtx), wBegin, wEnd, cMaxPkts, lpPkts, static_cast<void*>(lpNPkts));
    return call.Returns(DataInRange(hCtx, wBegin, wEnd, cMaxPkts, lpPkts, lpNPkts, true));
}

int WINAPI WTDataPeek(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts,
                      int* lpNPkts) {
    CTraceCall call(
        EApi::WTDataPeek, "hCtx %p, wBegin %u, wEnd %u, cMaxPkts %d, lpPkts %p, lpNPkts %p",
        static_cast<void*>(hCtx), wBegin, wEnd, cMaxPkts, lpPkts, static_cast<void*>(lpNPkts));
    return call.Returns(DataInRange(hCtx, wBegin, wEnd, cMaxPkts, lpPkts, lpNPkts, false));
}

BOOL WINAPI WTQueuePacketsEx(HCTX hCtx, UINT* lpOld, UINT* lpNew) {
    CTraceCall call(EApi::WTQueuePacketsEx, "hCtx %p, lpOld %p, lpNew %p", static_cast<void*>(hCtx),
                    static_cast<void*>(lpOld), static_cast<void*>(lpNew));
    NoteContextEvidence("WTQueuePacketsEx", hCtx);
    const QueueContext c = ContextForHandle(hCtx);
    if (!c.policy->QueueCalls() || !c.pQueue) return call.Returns(0);
    return call.Returns(c.pQueue->Serials(lpOld, lpNew) ? 1 : 0);
}

DWORD WINAPI WTQueuePackets(HCTX hCtx) {
    CTraceCall call(EApi::WTQueuePackets, "hCtx %p", static_cast<void*>(hCtx));
    const QueueContext c = ContextForHandle(hCtx);
    UINT oldest = 0, newest = 0;
    if (!c.policy->QueueCalls() || !c.pQueue || !c.pQueue->Serials(&oldest, &newest))
        return call.Returns(DWORD{0});
    // The 16-bit interface's form: the oldest serial in the low word, the
    // newest in the high one.
    return call.Returns(DWORD{(oldest & 0xFFFFu) | ((newest & 0xFFFFu) << 16)});
}

}  // extern "C"
