// WTQueueSizeGet and WTQueueSizeSet. A classic context answers the
// constants this driver always gave (0 and FALSE: its queue is unbounded);
// a standard one gives its bounded queue's size and changes it.
#include "core/api_trace.h"
#include "core/driver.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
#include "wintab/wintab_api.h"

namespace {

// The context's policy; null when the call names no context it may act on.
const CProfilePolicy* QueuePolicy(HCTX hCtx) {
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return nullptr;
    ContextRef context = driver->ContextForCall(hCtx);
    if (context) return &context->Policy();
    const CProfilePolicy& policy = driver->NewContextPolicy();
    return policy.RefusesUnknownHandles() ? nullptr : &policy;
}

}  // namespace

extern "C" {

int WINAPI WTQueueSizeGet(HCTX hCtx) {
    ApiTrace("WTQueueSizeGet");
    const CProfilePolicy* policy = QueuePolicy(hCtx);
    return policy && policy->QueueSizeCalls() ? QueueSize() : 0;
}

BOOL WINAPI WTQueueSizeSet(HCTX hCtx, int nPkts) {
    ApiTrace("WTQueueSizeSet");
    const CProfilePolicy* policy = QueuePolicy(hCtx);
    if (!policy || !policy->QueueSizeCalls() || nPkts < 1 || nPkts > kMaxQueueSize) return 0;
    // A new queue starts empty, as a reallocated one would.
    FlushQueue();
    SetQueueSize(nPkts);
    return 1;
}

}  // extern "C"
