// TEMPORARY SEAM until context control lands.
#include "core/api_trace.h"
#include "core/wintab_api.h"

extern "C" {
// Each call here reaches the trace hook first, then gives a fixed answer: null for a handle, 1 for
// a BOOL.
HCTX WINAPI WTOpenA(HWND, LOGCONTEXTA*, BOOL) { ApiTrace("WTOpen"); return nullptr; }
BOOL WINAPI WTClose(HCTX) { ApiTrace("WTClose"); return 1; }
BOOL WINAPI WTEnable(HCTX, BOOL) { ApiTrace("WTEnable"); return 1; }
HCTX WINAPI WTRestore(HWND, LPVOID, BOOL) { ApiTrace("WTRestore"); return nullptr; }
}
