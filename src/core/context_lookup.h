// From a context handle to what the queue calls work on: the context's
// record and its packet queue. Every queue call looks its handle up here,
// once.
#pragma once

#include "wintab/wintab.h"

class CPacketQueue;

struct QueueContext {
    // The record whose layout and mapping the packets take; null before any
    // context was opened.
    const LOGCONTEXTA* pRecord;
    // Null while the module is not loaded.
    CPacketQueue* pQueue;
};

// The driver serves one context: whatever the handle, the open record and
// the module's queue.
QueueContext ContextForHandle(HCTX hCtx);
