// The exported Wintab entry points, the 21 A and plain ones, the four wide
// (W) ones and the manager calls (names and ordinals in wintab32.def).
#pragma once

#include "wintab/wintab.h"

extern "C" {
// No buffer length is passed, so lpOutput must already have room for the item asked. The return
// value is the item's size in bytes: the test client takes the default context only when it equals
// sizeof(LOGCONTEXTA).
UINT WINAPI WTInfoA(UINT wCategory, UINT nIndex, LPVOID lpOutput);
HCTX WINAPI WTOpenA(HWND hWnd, LOGCONTEXTA* lpLogCtx, BOOL fEnable);
BOOL WINAPI WTClose(HCTX hCtx);
// cMaxPkts counts packets, not bytes, and the packet layout follows the context's lcPktData, hence
// the untyped pointer. With lcPktData 0x1FFF a packet takes 60 bytes in a 32-bit program, so a
// cMaxPkts of 10 needs 600 bytes.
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
// Unlike WTPacketsGet, this leaves the packets it copies in the queue, so a later fetch returns
// them again.
int WINAPI WTPacketsPeek(HCTX hCtx, int cMaxPkts, LPVOID lpPkts);
int WINAPI WTDataGet(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, int* lpNPkts);
int WINAPI WTDataPeek(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, int* lpNPkts);
// The oldest and newest serial numbers share one DWORD, 16 bits each; WTQueuePacketsEx gives them
// as full UINTs.
DWORD WINAPI WTQueuePackets(HCTX hCtx);
int WINAPI WTQueueSizeGet(HCTX hCtx);
BOOL WINAPI WTQueueSizeSet(HCTX hCtx, int nPkts);
BOOL WINAPI WTQueuePacketsEx(HCTX hCtx, UINT* lpOld, UINT* lpNew);
UINT WINAPI WTInfoW(UINT wCategory, UINT nIndex, LPVOID lpOutput);
// LOGCONTEXTW is larger than LOGCONTEXTA because its name field holds wide characters, so the two
// cannot be passed for each other.
HCTX WINAPI WTOpenW(HWND hWnd, LOGCONTEXTW* lpLogCtx, BOOL fEnable);
BOOL WINAPI WTGetW(HCTX hCtx, LOGCONTEXTW* lpLogCtx);
BOOL WINAPI WTSetW(HCTX hCtx, LOGCONTEXTW* lpLogCtx);

// The manager calls. The driver offers no manager: WTMgrOpen gives none and
// every other call fails.
HMGR WINAPI WTMgrOpen(HWND hWnd, UINT wMsgBase);
BOOL WINAPI WTMgrClose(HMGR hMgr);
BOOL WINAPI WTMgrContextEnum(HMGR hMgr, WTENUMPROC lpEnumFunc, LPARAM lParam);
HWND WINAPI WTMgrContextOwner(HMGR hMgr, HCTX hCtx);
HCTX WINAPI WTMgrDefContext(HMGR hMgr, BOOL fSystem);
HCTX WINAPI WTMgrDefContextEx(HMGR hMgr, UINT wDevice, BOOL fSystem);
UINT WINAPI WTMgrDeviceConfig(HMGR hMgr, UINT wDevice, HWND hWnd);
BOOL WINAPI WTMgrExt(HMGR hMgr, UINT wExt, LPVOID lpData);
BOOL WINAPI WTMgrCsrEnable(HMGR hMgr, UINT wCursor, BOOL fEnable);
BOOL WINAPI WTMgrCsrButtonMap(HMGR hMgr, UINT wCursor, LPBYTE lpLogBtns, LPBYTE lpSysBtns);
// A DWORD cannot carry a 64-bit address; the Ex form below takes the marks through UINT pointers.
BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR hMgr, UINT wCsr, DWORD lpNMarks, DWORD lpTMarks);
BOOL WINAPI WTMgrCsrPressureResponse(HMGR hMgr, UINT wCsr, UINT* lpNResp, UINT* lpTResp);
BOOL WINAPI WTMgrCsrExt(HMGR hMgr, UINT wCsr, UINT wExt, LPVOID lpData);
BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR hMgr, UINT wCsr, UINT* lpNMarks, UINT* lpTMarks);
BOOL WINAPI WTMgrConfigReplaceExA(HMGR hMgr, BOOL fInstall, LPSTR lpszModule, LPSTR lpszCfgProc);
// Only the module name is wide: the procedure name stays LPSTR, as GetProcAddress takes narrow
// names alone.
BOOL WINAPI WTMgrConfigReplaceExW(HMGR hMgr, BOOL fInstall, LPWSTR lpszModule, LPSTR lpszCfgProc);
HWTHOOK WINAPI WTMgrPacketHookExA(HMGR hMgr, int nType, LPSTR lpszModule, LPSTR lpszHookProc);
HWTHOOK WINAPI WTMgrPacketHookExW(HMGR hMgr, int nType, LPWSTR lpszModule, LPSTR lpszHookProc);
BOOL WINAPI WTMgrPacketUnhook(HWTHOOK hHook);
LRESULT WINAPI WTMgrPacketHookNext(HWTHOOK hHook, int nCode, WPARAM wParam, LPARAM lParam);
}
