// Entry points the driver accepts but does not implement: each traces and
// returns its constant; arguments are not examined, buffers not written.
#include "core/api_trace.h"
#include "wintab/wintab_api.h"

extern "C" {

// WTExtSet shares this body (wintab32.def exports it as WTExtSet too). The
// driver has no extensions: neither call can succeed, and a caller that took
// TRUE for filled data would read its own uninitialised buffer.
BOOL WINAPI WTExtGet(HCTX hCtx, UINT wExt, LPVOID lpData) {
    CTraceCall call(EApi::WTExtGet, "hCtx %p, wExt %u, lpData %p", static_cast<void*>(hCtx), wExt,
                    lpData);
    return call.Returns(0);
}

}  // extern "C"

#if !defined(_WIN32)
// On Windows the export table points WTExtSet at WTExtGet's body; natively
// the same body is reached through an alias.
extern "C" BOOL WTExtSet(HCTX, UINT, LPVOID) __attribute__((alias("WTExtGet")));
#endif
