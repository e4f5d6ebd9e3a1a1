// The exported Wintab entry points, the 21 A and plain ones and the four
// wide (W) ones (names and ordinals in wintab32.def).
#pragma once

#include "wintab/wintab.h"

extern "C" {
UINT WINAPI WTInfoA(UINT wCategory, UINT nIndex, LPVOID lpOutput);
HCTX WINAPI WTOpenA(HWND hWnd, LOGCONTEXTA* lpLogCtx, BOOL fEnable);
BOOL WINAPI WTClose(HCTX hCtx);
int WINAPI WTPacketsGet(HCTX hCtx, int cMaxPkts, LPVOID lpPkts);
BOOL WINAPI WTPacket(HCTX hCtx, UINT wSerial, LPVOID lpPkt);
BOOL WINAPI WTEnable(HCTX hCtx, BOOL fEnable);
BOOL WINAPI WTOverlap(HCTX hCtx, BOOL fToTop);
BOOL WINAPI WTConfig(HCTX hCtx, HWND hWnd);
BOOL WINAPI WTGetA(HCTX hCtx, LOGCONTEXTA* lpLogCtx);
BOOL WINAPI WTSetA(HCTX hCtx, LOGCONTEXTA* lpLogCtx);
BOOL WINAPI WTExtGet(HCTX hCtx, UINT wExt, LPVOID lpData);
BOOL WINAPI WTExtSet(HCTX hCtx, UINT wExt, LPVOID lpData);
BOOL WINAPI WTSave(HCTX hCtx, LPVOID lpSaveInfo);
HCTX WINAPI WTRestore(HWND hWnd, LPVOID lpSaveInfo, BOOL fEnable);
int WINAPI WTPacketsPeek(HCTX hCtx, int cMaxPkts, LPVOID lpPkts);
int WINAPI WTDataGet(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts,
                     LPVOID lpPkts, int* lpNPkts);
int WINAPI WTDataPeek(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts,
                      LPVOID lpPkts, int* lpNPkts);
DWORD WINAPI WTQueuePackets(HCTX hCtx);
int WINAPI WTQueueSizeGet(HCTX hCtx);
BOOL WINAPI WTQueueSizeSet(HCTX hCtx, int nPkts);
BOOL WINAPI WTQueuePacketsEx(HCTX hCtx, UINT* lpOld, UINT* lpNew);
UINT WINAPI WTInfoW(UINT wCategory, UINT nIndex, LPVOID lpOutput);
HCTX WINAPI WTOpenW(HWND hWnd, LOGCONTEXTW* lpLogCtx, BOOL fEnable);
BOOL WINAPI WTGetW(HCTX hCtx, LOGCONTEXTW* lpLogCtx);
BOOL WINAPI WTSetW(HCTX hCtx, LOGCONTEXTW* lpLogCtx);
}
