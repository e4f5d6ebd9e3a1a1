/*
 * Resolves a handle through the loaded driver and fills the result in steps, so that an early
 * return still carries a policy.
 */
#include "core/context_lookup.h"

#include "core/driver.h"
#include "core/profile_policy.h"

void NoteContextEvidence(const char* what, HCTX hCtx) {
    if (CDriver* driver = LoadedDriver()) driver->NoteEvidence(what, driver->ContextForCall(hCtx));
}

QueueContext ContextForHandle(HCTX hCtx) {
    QueueContext c;
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) {
        c.policy = &CallPolicy();
        return c;
    }
    ContextRef context = driver->ContextForCall(hCtx);
    c.policy = &driver->PolicyOf(context);
    ContextView view;
    if (!driver->Contexts().View(context, &view)) return c;
    c.context = std::move(context);
    c.record = view.record;
    // Taken from c.context, since the move above has emptied the local reference.
    c.pQueue = &c.context->Queue();
    return c;
}
