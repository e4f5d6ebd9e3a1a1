// The entry points that open, enable, close, read and change the one
// context, in their A and W forms.
#include <cstring>

#include "acquisition/acquisition_worker.h"
#include "api/fetch_packet.h"
#include "api/wide_context.h"
#include "core/api_trace.h"
#include "core/context_messages.h"
#include "core/context_records.h"
#include "core/driver_state.h"
#include "core/line_list.h"
#include "core/profile.h"
#include "entry/worker_control.h"
#include "platform/platform.h"
#include "wintab/wintab_api.h"

namespace {

// The open-time proximity message says "entering, proximity changed" in
// both words.
constexpr DWORD kOpenProximity = 0xFFFFFFFF;

HCTX AsHandle(LOGCONTEXTA* context) { return reinterpret_cast<HCTX>(context); }
WPARAM AsWParam(HCTX handle) { return reinterpret_cast<WPARAM>(handle); }

// Opens a context from a copy of the caller's record (WTOpenA and WTOpenW).
HCTX OpenContextRecord(HWND hWnd, const LOGCONTEXTA& from, BOOL fEnable) {
    LOGCONTEXTA* context = NewContextRecord();
    if (context == nullptr) return nullptr;
    std::memcpy(context, &from, sizeof(LOGCONTEXTA));
    ResetPacketButtons();
    g_bContextEnabled.store(fEnable != 0);
    OpenContext.store(context);
    MarkContextOpen();
    g_DriverState.hOwnerWnd.store(hWnd);
    const HCTX handle = AsHandle(context);

    if (g_pWorkerThread == nullptr) {
        g_pWorkerThread = platform::StartThread(&AcquisitionThreadProc, &g_DriverState);
        HWND owner = g_DriverState.hOwnerWnd.load();
        platform::SendToWindow(owner, ContextCallMessage(context, kOffsetCtxOpen),
                               AsWParam(handle), static_cast<LPARAM>(context->lcStatus));
        platform::PostToWindow(owner, ContextCallMessage(context, kOffsetProximity),
                               AsWParam(handle), static_cast<LPARAM>(kOpenProximity));
        if (g_pWorkerThread == nullptr) return handle;
    }
    RequestStop();
    if (fEnable) RequestRun();
    return handle;
}

// WTGet: the open record, with CXS_DISABLED while it is disabled. Classic
// contexts get nothing written (this driver's WTGetA only answered TRUE).
BOOL GetContextRecord(LOGCONTEXTA* to) {
    const LOGCONTEXTA* context = OpenContext.load();
    if (!StandardProfile()) return 1;
    if (to == nullptr || context == nullptr) return 0;
    std::memcpy(to, context, sizeof(LOGCONTEXTA));
    if (g_bContextEnabled.load())
        to->lcStatus &= ~CXS_DISABLED;
    else
        to->lcStatus |= CXS_DISABLED;
    return 1;
}

// WTSet: the caller's record replaces the open one in place (the handle
// stays); the packet calls and the worker see it from the next packet on.
BOOL SetContextRecord(const LOGCONTEXTA* from) {
    LOGCONTEXTA* context = OpenContext.load();
    if (!StandardProfile()) return 1;
    if (from == nullptr || context == nullptr) return 0;
    StoreContextRecord(context, *from);
    return 1;
}

}  // namespace

extern "C" {

HCTX WINAPI WTOpenA(HWND hWnd, LOGCONTEXTA* lpLogCtx, BOOL fEnable) {
    ApiTrace("WTOpen");
    // Nothing to copy: Wintab's failure value, and nothing changes.
    if (lpLogCtx == nullptr) return nullptr;
    return OpenContextRecord(hWnd, *lpLogCtx, fEnable);
}

HCTX WINAPI WTOpenW(HWND hWnd, LOGCONTEXTW* lpLogCtx, BOOL fEnable) {
    NoteWideEntryPoint();
    ApiTrace("WTOpenW");
    if (lpLogCtx == nullptr) return nullptr;
    LOGCONTEXTA context;
    ContextFromWide(*lpLogCtx, &context);
    return OpenContextRecord(hWnd, context, fEnable);
}

BOOL WINAPI WTClose(HCTX hCtx) {
    ApiTrace("WTClose");
    EndWorker();
    FlushQueue();
    // Only a context that is open is announced as closed: a window whose
    // close handler calls WTClose again would otherwise recurse without end.
    // The handle is only echoed: the record stays for the packet calls.
    const LOGCONTEXTA* context = OpenContext.load();
    if (TakeContextOpen() && context != nullptr) {
        platform::SendToWindow(g_DriverState.hOwnerWnd.load(),
                               ContextCallMessage(context, kOffsetCtxClose), AsWParam(hCtx),
                               static_cast<LPARAM>(context->lcStatus));
    }
    return 1;
}

BOOL WINAPI WTEnable(HCTX, BOOL fEnable) {
    ApiTrace("WTEnable");
    g_bContextEnabled.store(fEnable != 0);
    if (fEnable) {
        FlushQueue();
        RequestRun();
    } else {
        RequestStop();
        FlushQueue();
    }
    return 1;
}

HCTX WINAPI WTRestore(HWND, LPVOID, BOOL) {
    ApiTrace("WTRestore");
    // Nothing is restored: the new record stays zero-filled.
    LOGCONTEXTA* context = NewContextRecord();
    if (context == nullptr) return nullptr;
    OpenContext.store(context);
    MarkContextOpen();
    return AsHandle(context);
}

BOOL WINAPI WTGetA(HCTX, LOGCONTEXTA* lpLogCtx) {
    ApiTrace("WTGetA");
    return GetContextRecord(lpLogCtx);
}

BOOL WINAPI WTGetW(HCTX, LOGCONTEXTW* lpLogCtx) {
    NoteWideEntryPoint();
    ApiTrace("WTGetW");
    if (!StandardProfile()) return 1;  // as classic WTGetA: nothing written
    if (lpLogCtx == nullptr) return 0;
    LOGCONTEXTA context;
    if (!GetContextRecord(&context)) return 0;
    ContextToWide(context, lpLogCtx);
    return 1;
}

BOOL WINAPI WTSetA(HCTX, LOGCONTEXTA* lpLogCtx) {
    ApiTrace("WTSetA");
    return SetContextRecord(lpLogCtx);
}

BOOL WINAPI WTSetW(HCTX, LOGCONTEXTW* lpLogCtx) {
    NoteWideEntryPoint();
    ApiTrace("WTSetW");
    if (!StandardProfile()) return 1;  // as classic WTSetA: nothing taken
    if (lpLogCtx == nullptr) return 0;
    LOGCONTEXTA context;
    ContextFromWide(*lpLogCtx, &context);
    return SetContextRecord(&context);
}

}  // extern "C"
