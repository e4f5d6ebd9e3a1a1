// WTQueueSizeGet and WTQueueSizeSet. A classic context answers fixed
// constants (0 and FALSE: its queue is unbounded), which applications
// written for this driver expect; a standard one gives its bounded queue's
// size and changes it. WTQueueSizeSet is evidence under auto, and moves
// its context to the standard policy where it can (Blender and a paint
// program set the size right after the open); WTQueueSizeGet is not: its
// classic 0 is an answer such a client survives, and the set follows.
#include "core/api_trace.h"
#include "core/context_lookup.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
#include "wintab/wintab_api.h"

extern "C" {

int WINAPI WTQueueSizeGet(HCTX hCtx) {
    CTraceCall call(EApi::WTQueueSizeGet, "hCtx %p", static_cast<void*>(hCtx));
    const QueueContext c = ContextForHandle(hCtx);
    if (!c.policy->QueueCalls()) return call.Returns(0);
    return call.Returns(c.pQueue ? c.pQueue->Size() : 0);
}

BOOL WINAPI WTQueueSizeSet(HCTX hCtx, int nPkts) {
    CTraceCall call(EApi::WTQueueSizeSet, "hCtx %p, nPkts %d", static_cast<void*>(hCtx), nPkts);
    NoteContextEvidence("WTQueueSizeSet", hCtx);
    const QueueContext c = ContextForHandle(hCtx);
    if (!c.policy->QueueCalls()) return call.Returns(0);
    // A new queue starts empty, as a reallocated one would.
    return call.Returns(c.pQueue && c.pQueue->SetSize(nPkts) ? 1 : 0);
}

}  // extern "C"
