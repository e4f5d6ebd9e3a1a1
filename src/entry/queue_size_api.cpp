// WTQueueSizeGet and WTQueueSizeSet. Classic answers the constants this
// driver always gave (0 and FALSE: its queue is unbounded); standard gives
// the bounded queue's size and changes it.
#include "core/api_trace.h"
#include "core/line_list.h"
#include "core/profile.h"
#include "wintab/wintab_api.h"

extern "C" {

int WINAPI WTQueueSizeGet(HCTX) {
    ApiTrace("WTQueueSizeGet");
    return StandardProfile() ? QueueSize() : 0;
}

BOOL WINAPI WTQueueSizeSet(HCTX, int nPkts) {
    ApiTrace("WTQueueSizeSet");
    if (!StandardProfile() || nPkts < 1 || nPkts > kMaxQueueSize) return 0;
    // A new queue starts empty, as a reallocated one would.
    FlushQueue();
    SetQueueSize(nPkts);
    return 1;
}

}  // extern "C"
