// The entry points that open, enable, close, read and change contexts, in
// their A and W forms. Each looks its handle up in the context table; what
// it then does is its context's policy's (or, for a call that finds none,
// the policy of the calls that name none). No lock is held while a message
// is sent or the point source is asked for anything.
#include <cstring>

#include "api/wide_context.h"
#include "core/api_trace.h"
#include "core/context_lookup.h"
#include "core/context_messages.h"
#include "core/context_save.h"
#include "core/driver.h"
#include "core/granted_record.h"
#include "core/profile_policy.h"
#include "core/trace_context.h"
#include "platform/platform.h"
#include "wintab/wintab_api.h"

namespace {

WPARAM AsWParam(HCTX handle) { return reinterpret_cast<WPARAM>(handle); }

// A record that asks for relative fields that it delivers: the classic
// driver never gave one (it ignores lcPktMode), a Wintab client that asks
// expects them (the pressure sample's relative buttons).
bool AsksRelativeFields(const LOGCONTEXTA& record) {
    return (record.lcPktMode & record.lcPktData) != 0;
}

// Under auto, a standard context whose record came from the classic
// default context (message base 0, which the classic numbering reads as
// Wintab's defaults) gets its messages at those same numbers.
LOGCONTEXTA AsOpened(const CDriver& driver, const CProfilePolicy& policy, LOGCONTEXTA record) {
    if (driver.Settings().eCompatibility == ECompatibility::Auto && policy.SeveralContexts() &&
        record.lcMsgBase == 0)
        record.lcMsgBase = WT_DEFBASE;
    return record;
}

// Opens a context from a copy of the caller's record (WTOpenA and WTOpenW).
HCTX OpenContextRecord(HWND hWnd, const LOGCONTEXTA& asked, BOOL fEnable) {
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return nullptr;
    if (AsksRelativeFields(asked)) driver->NoteEvidence("WTOpen asking relative packet data");
    const CProfilePolicy& policy = driver->NewContextPolicy();
    const LOGCONTEXTA from = AsOpened(*driver, policy, asked);
    OverlapChanges changes;
    ContextRef context = driver->Contexts().Open(
        policy, hWnd, GrantedRecord(policy, from, driver->Settings().nProtocolMode), fEnable != 0,
        &changes);
    if (!context) return nullptr;
    const HCTX handle = context->Handle();
    const IPointSource::EStart start = driver->StartSource();

    // A one-at-a-time context is announced only by the open that starts
    // the reader, and even when no reader could be started.
    if (start != IPointSource::EStart::kAlreadyStarted || policy.OpenMessagePerContext()) {
        ContextView view;
        driver->Contexts().View(context, &view);
        const UINT status = policy.OpenMessagePerContext() ? view.status : from.lcStatus;
        platform::SendToWindow(hWnd, policy.ContextCallMessage(from.lcMsgBase, kOffsetCtxOpen),
                               AsWParam(handle), static_cast<LPARAM>(status));
        if (policy.ProximityAtOpen())
            platform::PostToWindow(hWnd,
                                   policy.ContextCallMessage(from.lcMsgBase, kOffsetProximity),
                                   AsWParam(handle), static_cast<LPARAM>(kOpenProximity));
    }
    driver->PostOverlapChanges(changes);
    if (start != IPointSource::EStart::kFailed) driver->OnOpen(context, fEnable != 0);
    return handle;
}

// WT_CTXUPDATE to the owner, with the context's state as it stands.
void PostUpdate(CDriver& driver, const ContextRef& context) {
    ContextView view;
    if (!driver.Contexts().View(context, &view) || !view.open) return;
    platform::PostToWindow(view.owner,
                           view.policy->ContextCallMessage(view.record.lcMsgBase, kOffsetCtxUpdate),
                           AsWParam(view.handle), static_cast<LPARAM>(view.status));
}

// WTGet: the record, with the context's state in lcStatus. One-at-a-time
// contexts get nothing written (this driver's WTGetA only answered TRUE).
BOOL GetContextRecord(HCTX hCtx, LOGCONTEXTA* to) {
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return 1;
    ContextRef context = driver->ContextForCall(hCtx);
    if (!driver->PolicyOf(context).GetAndSetRecords()) return 1;
    ContextView view;
    if (to == nullptr || !driver->Contexts().View(context, &view) || !view.open) return 0;
    *to = view.record;
    to->lcStatus = view.status;
    return 1;
}

// WTSet: the caller's record replaces the context's under the same handle;
// the packet calls and the reader see it from the next packet on.
BOOL SetContextRecord(HCTX hCtx, const LOGCONTEXTA* from) {
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return 1;
    ContextRef context = driver->ContextForCall(hCtx);
    const CProfilePolicy& policy = driver->PolicyOf(context);
    if (!policy.GetAndSetRecords()) return 1;
    if (from == nullptr ||
        !driver->Contexts().SetRecord(
            context, GrantedRecord(policy, *from, driver->Settings().nProtocolMode)))
        return 0;
    PostUpdate(*driver, context);
    driver->MirrorContexts();
    return 1;
}

// Whether the calls of this context (or of the calls that name none) are
// answered as wide ones would be: W calls of a one-at-a-time context answer
// as its A calls do.
bool GetsAndSets(HCTX hCtx) {
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return ClassicPolicy().GetAndSetRecords();
    return driver->PolicyOf(driver->ContextForCall(hCtx)).GetAndSetRecords();
}

// WTClose of a one-at-a-time context: the reader ends (unless contexts of
// another policy still read), the queue is flushed, and the close is
// announced only for a context that was open: a window whose close handler
// calls WTClose again would otherwise recurse without end. The caller's
// handle is only echoed; the record stays for the packet calls.
BOOL CloseCurrentContext(CDriver& driver, HCTX hCtx, const ContextRef& context) {
    ContextView view;
    driver.Contexts().View(context, &view);
    const bool closed = driver.CloseContext(context);
    if (context) context->Queue().Flush();
    if (closed) {
        platform::SendToWindow(
            view.owner, view.policy->ContextCallMessage(view.record.lcMsgBase, kOffsetCtxClose),
            AsWParam(hCtx), static_cast<LPARAM>(view.record.lcStatus));
    }
    return 1;
}

}  // namespace

extern "C" {

HCTX WINAPI WTOpenA(HWND hWnd, LOGCONTEXTA* lpLogCtx, BOOL fEnable) {
    char ctxText[256];
    CTraceCall call(EApi::WTOpenA, "hWnd %p, lpLogCtx %s, fEnable %d", static_cast<void*>(hWnd),
                    TraceOn() ? DescribeContext(lpLogCtx, ctxText, sizeof ctxText) : "", fEnable);
    // Nothing to copy: Wintab's failure value, and nothing changes.
    if (lpLogCtx == nullptr) return call.Returns(nullptr);
    return call.Returns(OpenContextRecord(hWnd, *lpLogCtx, fEnable));
}

HCTX WINAPI WTOpenW(HWND hWnd, LOGCONTEXTW* lpLogCtx, BOOL fEnable) {
    NoteEvidence("WTOpenW");
    char ctxText[256];
    CTraceCall call(EApi::WTOpenW, "hWnd %p, lpLogCtx %s, fEnable %d", static_cast<void*>(hWnd),
                    TraceOn() ? DescribeContext(lpLogCtx, ctxText, sizeof ctxText) : "", fEnable);
    if (lpLogCtx == nullptr) return call.Returns(nullptr);
    LOGCONTEXTA context;
    ContextFromWide(*lpLogCtx, &context);
    return call.Returns(OpenContextRecord(hWnd, context, fEnable));
}

BOOL WINAPI WTClose(HCTX hCtx) {
    CTraceCall call(EApi::WTClose, "hCtx %p", static_cast<void*>(hCtx));
    // Without a driver there is nothing to close; the classic answer.
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return call.Returns(1);
    ContextRef context = driver->ContextForCall(hCtx);
    if (!context || context->Policy().EnableMovesThePort()) {
        if (!context && driver->NewContextPolicy().RefusesUnknownHandles()) return call.Returns(0);
        return call.Returns(CloseCurrentContext(*driver, hCtx, context));
    }
    // The close tells the status the context had.
    ContextView view;
    driver->Contexts().View(context, &view);
    OverlapChanges changes;
    if (!driver->CloseContext(context, &changes)) return call.Returns(0);
    context->Queue().Flush();
    platform::SendToWindow(view.owner,
                           view.policy->ContextCallMessage(view.record.lcMsgBase, kOffsetCtxClose),
                           AsWParam(view.handle), static_cast<LPARAM>(view.status));
    driver->PostOverlapChanges(changes);
    return call.Returns(1);
}

BOOL WINAPI WTEnable(HCTX hCtx, BOOL fEnable) {
    CTraceCall call(EApi::WTEnable, "hCtx %p, fEnable %d", static_cast<void*>(hCtx), fEnable);
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return call.Returns(1);
    ContextRef context = driver->ContextForCall(hCtx);
    if (!context || context->Policy().EnableMovesThePort()) {
        if (!context && driver->NewContextPolicy().RefusesUnknownHandles()) return call.Returns(0);
        if (context) driver->Contexts().SetEnabled(context, fEnable != 0);
        driver->OnEnable(context, fEnable != 0);
        return call.Returns(1);
    }
    OverlapChanges changes;
    if (driver->Contexts().SetEnabled(context, fEnable != 0, &changes)) {
        PostUpdate(*driver, context);
        driver->PostOverlapChanges(changes);
    }
    driver->OnEnable(context, fEnable != 0);
    return call.Returns(1);
}

BOOL WINAPI WTOverlap(HCTX hCtx, BOOL fToTop) {
    CTraceCall call(EApi::WTOverlap, "hCtx %p, fToTop %d", static_cast<void*>(hCtx), fToTop);
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return call.Returns(1);
    ContextRef context = driver->ContextForCall(hCtx);
    // A one-at-a-time context has no order to change: TRUE, as always.
    if (!driver->PolicyOf(context).OverlapOrder()) return call.Returns(1);
    OverlapChanges changes;
    if (!driver->Contexts().Overlap(context, fToTop != 0, &changes)) return call.Returns(0);
    driver->PostOverlapChanges(changes);
    driver->MirrorOverlap(context->Handle(), fToTop != 0);
    return call.Returns(1);
}

BOOL WINAPI WTSave(HCTX hCtx, LPVOID lpSaveInfo) {
    CTraceCall call(EApi::WTSave, "hCtx %p, lpSaveInfo %p", static_cast<void*>(hCtx), lpSaveInfo);
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return call.Returns(1);
    ContextRef context = driver->ContextForCall(hCtx);
    // A one-at-a-time context saves nothing: TRUE, the buffer untouched.
    if (!driver->PolicyOf(context).GetAndSetRecords()) return call.Returns(1);
    ContextView view;
    if (lpSaveInfo == nullptr || !driver->Contexts().View(context, &view) || !view.open)
        return call.Returns(0);
    SaveContext(view.record, lpSaveInfo);
    return call.Returns(1);
}

HCTX WINAPI WTRestore(HWND hWnd, LPVOID lpSaveInfo, BOOL fEnable) {
    CTraceCall call(EApi::WTRestore, "hWnd %p, lpSaveInfo %p, fEnable %d", static_cast<void*>(hWnd),
                    lpSaveInfo, fEnable);
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return call.Returns(nullptr);
    const CProfilePolicy& policy = driver->NewContextPolicy();
    if (policy.GetAndSetRecords()) {
        // Opened from what WTSave wrote, as WTOpen opens; anything else is
        // refused.
        LOGCONTEXTA record;
        if (!RestoreContext(lpSaveInfo, &record)) return call.Returns(nullptr);
        return call.Returns(OpenContextRecord(hWnd, record, fEnable));
    }
    // Nothing is restored: the new record stays zero-filled, no reader is
    // started, nothing is sent, and the owner and enabled state stay those
    // of the context it replaces.
    ContextView previous;
    driver->Contexts().View(driver->Contexts().Current(), &previous);
    ContextRef context =
        driver->Contexts().Open(policy, previous.owner, LOGCONTEXTA{}, previous.enabled);
    driver->MirrorContexts();
    return call.Returns(context ? context->Handle() : nullptr);
}

BOOL WINAPI WTGetA(HCTX hCtx, LOGCONTEXTA* lpLogCtx) {
    CTraceCall call(EApi::WTGetA, "hCtx %p, lpLogCtx %p", static_cast<void*>(hCtx),
                    static_cast<void*>(lpLogCtx));
    // A record read back before anything was delivered: the application
    // treats the context as a standard one (JPen reads its state so).
    CDriver* driver = LoadedDriver();
    if (driver && lpLogCtx) driver->MoveIfAble("WTGetA", driver->ContextForCall(hCtx));
    return call.Returns(GetContextRecord(hCtx, lpLogCtx));
}

BOOL WINAPI WTGetW(HCTX hCtx, LOGCONTEXTW* lpLogCtx) {
    CTraceCall call(EApi::WTGetW, "hCtx %p, lpLogCtx %p", static_cast<void*>(hCtx),
                    static_cast<void*>(lpLogCtx));
    NoteContextEvidence("WTGetW", hCtx);
    if (!GetsAndSets(hCtx)) return call.Returns(1);  // as a classic WTGetA: nothing written
    if (lpLogCtx == nullptr) return call.Returns(0);
    LOGCONTEXTA context;
    if (!GetContextRecord(hCtx, &context)) return call.Returns(0);
    ContextToWide(context, lpLogCtx);
    return call.Returns(1);
}

BOOL WINAPI WTSetA(HCTX hCtx, LOGCONTEXTA* lpLogCtx) {
    char ctxText[256];
    CTraceCall call(EApi::WTSetA, "hCtx %p, lpLogCtx %s", static_cast<void*>(hCtx),
                    TraceOn() ? DescribeContext(lpLogCtx, ctxText, sizeof ctxText) : "");
    return call.Returns(SetContextRecord(hCtx, lpLogCtx));
}

BOOL WINAPI WTSetW(HCTX hCtx, LOGCONTEXTW* lpLogCtx) {
    char ctxText[256];
    CTraceCall call(EApi::WTSetW, "hCtx %p, lpLogCtx %s", static_cast<void*>(hCtx),
                    TraceOn() ? DescribeContext(lpLogCtx, ctxText, sizeof ctxText) : "");
    NoteContextEvidence("WTSetW", hCtx);
    if (!GetsAndSets(hCtx)) return call.Returns(1);  // as a classic WTSetA: nothing taken
    if (lpLogCtx == nullptr) return call.Returns(0);
    LOGCONTEXTA context;
    ContextFromWide(*lpLogCtx, &context);
    return call.Returns(SetContextRecord(hCtx, &context));
}

}  // extern "C"
