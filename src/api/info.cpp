// TEMPORARY SEAM until the information categories land.
#include "core/api_trace.h"
#include "core/wintab_api.h"

extern "C" UINT WINAPI WTInfoA(UINT, UINT, LPVOID) {
    ApiTrace("WTInfo");
    return 0;
}
