// From a context handle to what the packet and queue calls work on: the
// context (held for the call), a copy of its record, its policy and its
// packet queue. Every packet and queue call looks its handle up here, once.
#pragma once

#include "core/context_table.h"
#include "wintab/wintab.h"

struct QueueContext {
    // Null: no context this call may act on (none opened yet, or a handle
    // that a standard call refuses); the rest is then empty.
    ContextRef context;
    LOGCONTEXTA record{};
    // The policy that answers the call (the context's, or that of the calls
    // that name none); never null.
    const CProfilePolicy* policy = nullptr;
    CPacketQueue* pQueue = nullptr;
};

QueueContext ContextForHandle(HCTX hCtx);

// The evidence of a call that treats the context of this handle as a
// standard one (CDriver::NoteEvidence); nothing before load.
void NoteContextEvidence(const char* what, HCTX hCtx);
