// Entry points the driver accepts but does not implement: each traces and
// returns its constant; arguments are not examined, buffers not written.
#include "core/api_trace.h"
#include "wintab/wintab_api.h"

extern "C" {

BOOL WINAPI WTConfig(HCTX, HWND) { ApiTrace("WTConfig"); return 1; }
// WTExtSet shares this body (wintab32.def exports it as WTExtSet too).
BOOL WINAPI WTExtGet(HCTX, UINT, LPVOID) { ApiTrace("WTExtGet"); return 1; }
int WINAPI WTPacketsPeek(HCTX, int, LPVOID) { ApiTrace("WTPacketsPeek"); return 0; }
int WINAPI WTDataGet(HCTX, UINT, UINT, int, LPVOID, int*) { ApiTrace("WTDataGet"); return 0; }
int WINAPI WTDataPeek(HCTX, UINT, UINT, int, LPVOID, int*) { ApiTrace("WTDataPeek"); return 0; }
DWORD WINAPI WTQueuePackets(HCTX) { ApiTrace("WTQueuePackets"); return 0; }
BOOL WINAPI WTQueuePacketsEx(HCTX, UINT*, UINT*) { ApiTrace("WTQueuePacketsEx"); return 0; }

}  // extern "C"

#if !defined(_WIN32)
// On Windows the export table points WTExtSet at WTExtGet's body; natively
// the same body is reached through an alias.
extern "C" BOOL WTExtSet(HCTX, UINT, LPVOID) __attribute__((alias("WTExtGet")));
#endif
