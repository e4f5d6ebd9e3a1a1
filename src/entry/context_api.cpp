// The entry points that open, enable and close the one context.
#include <cstring>

#include "acquisition/acquisition_worker.h"
#include "core/api_trace.h"
#include "core/context_records.h"
#include "core/driver_state.h"
#include "core/line_list.h"
#include "entry/worker_control.h"
#include "platform/platform.h"
#include "wintab/wintab_api.h"

namespace {

// The open-time proximity message says "entering, proximity changed" in
// both words.
constexpr DWORD kOpenProximity = 0xFFFFFFFF;

HCTX AsHandle(LOGCONTEXTA* context) { return reinterpret_cast<HCTX>(context); }
WPARAM AsWParam(HCTX handle) { return reinterpret_cast<WPARAM>(handle); }

// The context's message base is added to the default numbers (0x7FF1, ...),
// not to their offsets: a base of 0 gives the Wintab defaults.
UINT ContextMessage(const LOGCONTEXTA* context, UINT defaultNumber) {
    return context->lcMsgBase + defaultNumber;
}

}  // namespace

extern "C" {

HCTX WINAPI WTOpenA(HWND hWnd, LOGCONTEXTA* lpLogCtx, BOOL fEnable) {
    ApiTrace("WTOpen");
    // Nothing to copy: Wintab's failure value, and nothing changes.
    if (lpLogCtx == nullptr) return nullptr;
    LOGCONTEXTA* context = NewContextRecord();
    if (context == nullptr) return nullptr;
    std::memcpy(context, lpLogCtx, sizeof(LOGCONTEXTA));
    OpenContext.store(context);
    MarkContextOpen();
    g_DriverState.hOwnerWnd.store(hWnd);
    const HCTX handle = AsHandle(context);

    if (g_pWorkerThread == nullptr) {
        g_pWorkerThread = platform::StartThread(&AcquisitionThreadProc, &g_DriverState);
        HWND owner = g_DriverState.hOwnerWnd.load();
        platform::SendToWindow(owner, ContextMessage(context, WT_CTXOPEN), AsWParam(handle),
                               static_cast<LPARAM>(context->lcStatus));
        platform::PostToWindow(owner, ContextMessage(context, WT_PROXIMITY), AsWParam(handle),
                               static_cast<LPARAM>(kOpenProximity));
        if (g_pWorkerThread == nullptr) return handle;
    }
    RequestStop();
    if (fEnable) RequestRun();
    return handle;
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
                               ContextMessage(context, WT_CTXCLOSE), AsWParam(hCtx),
                               static_cast<LPARAM>(context->lcStatus));
    }
    return 1;
}

BOOL WINAPI WTEnable(HCTX, BOOL fEnable) {
    ApiTrace("WTEnable");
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

}  // extern "C"
