// WTConfig. The driver has no configuration dialog: nothing is shown and
// nothing changes. A standard call answers FALSE for a handle that names no
// open context, TRUE otherwise; the classic answer is TRUE whatever the
// handle, as applications written for this driver have always had it.
#include "core/api_trace.h"
#include "core/driver.h"
#include "core/profile_policy.h"
#include "wintab/wintab_api.h"

extern "C" BOOL WINAPI WTConfig(HCTX hCtx, HWND hWnd) {
    CTraceCall call(EApi::WTConfig, "hCtx %p, hWnd %p", static_cast<void*>(hCtx),
                    static_cast<void*>(hWnd));
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return call.Returns(1);
    if (!driver->ContextForCall(hCtx) && driver->NewContextPolicy().RefusesUnknownHandles())
        return call.Returns(0);
    return call.Returns(1);
}
