// TEMPORARY SEAM until packet retrieval lands.
#include "core/api_trace.h"
#include "core/wintab_api.h"

extern "C" int WINAPI WTPacketsGet(HCTX, int, LPVOID) {
    ApiTrace("WTPacketGets");
    return 0;
}

extern "C" BOOL WINAPI WTPacket(HCTX hCtx, UINT, LPVOID lpPkt) {
    ApiTrace("WTPacket");
    return WTPacketsGet(hCtx, 1, lpPkt);
}
