// Entry points the driver accepts but does not implement: each traces and
// returns its constant; arguments are not examined, buffers not written.
#include "core/api_trace.h"
#include "wintab/wintab_api.h"

extern "C" {

BOOL WINAPI WTConfig(HCTX, HWND) { ApiTrace("WTConfig"); return 1; }
// WTExtSet shares this body (wintab32.def exports it as WTExtSet too).
BOOL WINAPI WTExtGet(HCTX, UINT, LPVOID) { ApiTrace("WTExtGet"); return 1; }

}  // extern "C"

#if !defined(_WIN32)
// On Windows the export table points WTExtSet at WTExtGet's body; natively
// the same body is reached through an alias.
extern "C" BOOL WTExtSet(HCTX, UINT, LPVOID) __attribute__((alias("WTExtGet")));
#endif
