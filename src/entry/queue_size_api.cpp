// WTQueueSizeGet and WTQueueSizeSet. Classic answers the constants this
// driver always gave (0 and FALSE: its queue is unbounded); standard gives
// the bounded queue's size and changes it.
#include "core/api_trace.h"
#include "core/context_lookup.h"
#include "core/line_list.h"
#include "core/profile.h"
#include "wintab/wintab_api.h"

extern "C" {

int WINAPI WTQueueSizeGet(HCTX hCtx) {
    ApiTrace("WTQueueSizeGet");
    if (!StandardProfile()) return 0;
    const QueueContext c = ContextForHandle(hCtx);
    return c.pQueue ? c.pQueue->Size() : 0;
}

BOOL WINAPI WTQueueSizeSet(HCTX hCtx, int nPkts) {
    ApiTrace("WTQueueSizeSet");
    if (!StandardProfile()) return 0;
    // A new queue starts empty, as a reallocated one would.
    const QueueContext c = ContextForHandle(hCtx);
    return c.pQueue && c.pQueue->SetSize(nPkts) ? 1 : 0;
}

}  // extern "C"
