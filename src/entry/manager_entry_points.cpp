// The manager calls. The driver offers no manager (IFC_NMANAGERS is 0):
// WTMgrOpen gives no handle and every other call fails, writing no buffer;
// the arguments are only logged. Applications look these names up at
// start-up, or link against them, even when they never call them. A call
// is a Wintab 1.1 client's (the classic driver had none): under auto the
// process is standard from then on.
#include "core/api_trace.h"
#include "core/driver.h"
#include "wintab/wintab_api.h"

extern "C" {

HMGR WINAPI WTMgrOpen(HWND hWnd, UINT wMsgBase) {
    ApiTrace("WTMgrOpen");
    NoteEvidence("WTMgrOpen");
    CTraceCall call("WTMgrOpen", "hWnd %p, wMsgBase 0x%x", static_cast<void*>(hWnd), wMsgBase);
    return call.Returns(nullptr);
}

BOOL WINAPI WTMgrClose(HMGR hMgr) {
    ApiTrace("WTMgrClose");
    NoteEvidence("WTMgrClose");
    CTraceCall call("WTMgrClose", "hMgr %p", static_cast<void*>(hMgr));
    return call.Returns(0);
}

BOOL WINAPI WTMgrContextEnum(HMGR hMgr, WTENUMPROC lpEnumFunc, LPARAM lParam) {
    ApiTrace("WTMgrContextEnum");
    NoteEvidence("WTMgrContextEnum");
    CTraceCall call("WTMgrContextEnum", "hMgr %p, lpEnumFunc %s, lParam %lld",
                    static_cast<void*>(hMgr), lpEnumFunc ? "set" : "null",
                    static_cast<long long>(lParam));
    return call.Returns(0);
}

HWND WINAPI WTMgrContextOwner(HMGR hMgr, HCTX hCtx) {
    ApiTrace("WTMgrContextOwner");
    NoteEvidence("WTMgrContextOwner");
    CTraceCall call("WTMgrContextOwner", "hMgr %p, hCtx %p", static_cast<void*>(hMgr),
                    static_cast<void*>(hCtx));
    return call.Returns(nullptr);
}

HCTX WINAPI WTMgrDefContext(HMGR hMgr, BOOL fSystem) {
    ApiTrace("WTMgrDefContext");
    NoteEvidence("WTMgrDefContext");
    CTraceCall call("WTMgrDefContext", "hMgr %p, fSystem %d", static_cast<void*>(hMgr), fSystem);
    return call.Returns(nullptr);
}

HCTX WINAPI WTMgrDefContextEx(HMGR hMgr, UINT wDevice, BOOL fSystem) {
    ApiTrace("WTMgrDefContextEx");
    NoteEvidence("WTMgrDefContextEx");
    CTraceCall call("WTMgrDefContextEx", "hMgr %p, wDevice %u, fSystem %d",
                    static_cast<void*>(hMgr), wDevice, fSystem);
    return call.Returns(nullptr);
}

UINT WINAPI WTMgrDeviceConfig(HMGR hMgr, UINT wDevice, HWND hWnd) {
    ApiTrace("WTMgrDeviceConfig");
    NoteEvidence("WTMgrDeviceConfig");
    CTraceCall call("WTMgrDeviceConfig", "hMgr %p, wDevice %u, hWnd %p", static_cast<void*>(hMgr),
                    wDevice, static_cast<void*>(hWnd));
    return call.Returns(UINT{0});
}

BOOL WINAPI WTMgrExt(HMGR hMgr, UINT wExt, LPVOID lpData) {
    ApiTrace("WTMgrExt");
    NoteEvidence("WTMgrExt");
    CTraceCall call("WTMgrExt", "hMgr %p, wExt %u, lpData %p", static_cast<void*>(hMgr), wExt,
                    lpData);
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrEnable(HMGR hMgr, UINT wCursor, BOOL fEnable) {
    ApiTrace("WTMgrCsrEnable");
    NoteEvidence("WTMgrCsrEnable");
    CTraceCall call("WTMgrCsrEnable", "hMgr %p, wCursor %u, fEnable %d", static_cast<void*>(hMgr),
                    wCursor, fEnable);
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrButtonMap(HMGR hMgr, UINT wCursor, LPBYTE lpLogBtns, LPBYTE lpSysBtns) {
    ApiTrace("WTMgrCsrButtonMap");
    NoteEvidence("WTMgrCsrButtonMap");
    CTraceCall call("WTMgrCsrButtonMap", "hMgr %p, wCursor %u, lpLogBtns %p, lpSysBtns %p",
                    static_cast<void*>(hMgr), wCursor, static_cast<void*>(lpLogBtns),
                    static_cast<void*>(lpSysBtns));
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR hMgr, UINT wCsr, DWORD lpNMarks, DWORD lpTMarks) {
    ApiTrace("WTMgrCsrPressureBtnMarks");
    NoteEvidence("WTMgrCsrPressureBtnMarks");
    CTraceCall call("WTMgrCsrPressureBtnMarks", "hMgr %p, wCsr %u, lpNMarks 0x%lx, lpTMarks 0x%lx",
                    static_cast<void*>(hMgr), wCsr, static_cast<unsigned long>(lpNMarks),
                    static_cast<unsigned long>(lpTMarks));
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrPressureResponse(HMGR hMgr, UINT wCsr, UINT* lpNResp, UINT* lpTResp) {
    ApiTrace("WTMgrCsrPressureResponse");
    NoteEvidence("WTMgrCsrPressureResponse");
    CTraceCall call("WTMgrCsrPressureResponse", "hMgr %p, wCsr %u, lpNResp %p, lpTResp %p",
                    static_cast<void*>(hMgr), wCsr, static_cast<void*>(lpNResp),
                    static_cast<void*>(lpTResp));
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrExt(HMGR hMgr, UINT wCsr, UINT wExt, LPVOID lpData) {
    ApiTrace("WTMgrCsrExt");
    NoteEvidence("WTMgrCsrExt");
    CTraceCall call("WTMgrCsrExt", "hMgr %p, wCsr %u, wExt %u, lpData %p", static_cast<void*>(hMgr),
                    wCsr, wExt, lpData);
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR hMgr, UINT wCsr, UINT* lpNMarks, UINT* lpTMarks) {
    ApiTrace("WTMgrCsrPressureBtnMarksEx");
    NoteEvidence("WTMgrCsrPressureBtnMarksEx");
    CTraceCall call("WTMgrCsrPressureBtnMarksEx", "hMgr %p, wCsr %u, lpNMarks %p, lpTMarks %p",
                    static_cast<void*>(hMgr), wCsr, static_cast<void*>(lpNMarks),
                    static_cast<void*>(lpTMarks));
    return call.Returns(0);
}

BOOL WINAPI WTMgrConfigReplaceExA(HMGR hMgr, BOOL fInstall, LPSTR lpszModule, LPSTR lpszCfgProc) {
    ApiTrace("WTMgrConfigReplaceExA");
    NoteEvidence("WTMgrConfigReplaceExA");
    CTraceCall call("WTMgrConfigReplaceExA", "hMgr %p, fInstall %d, lpszModule %p, lpszCfgProc %p",
                    static_cast<void*>(hMgr), fInstall, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszCfgProc));
    return call.Returns(0);
}

BOOL WINAPI WTMgrConfigReplaceExW(HMGR hMgr, BOOL fInstall, LPWSTR lpszModule, LPSTR lpszCfgProc) {
    ApiTrace("WTMgrConfigReplaceExW");
    NoteEvidence("WTMgrConfigReplaceExW");
    CTraceCall call("WTMgrConfigReplaceExW", "hMgr %p, fInstall %d, lpszModule %p, lpszCfgProc %p",
                    static_cast<void*>(hMgr), fInstall, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszCfgProc));
    return call.Returns(0);
}

HWTHOOK WINAPI WTMgrPacketHookExA(HMGR hMgr, int nType, LPSTR lpszModule, LPSTR lpszHookProc) {
    ApiTrace("WTMgrPacketHookExA");
    NoteEvidence("WTMgrPacketHookExA");
    CTraceCall call("WTMgrPacketHookExA", "hMgr %p, nType %d, lpszModule %p, lpszHookProc %p",
                    static_cast<void*>(hMgr), nType, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszHookProc));
    return call.Returns(nullptr);
}

HWTHOOK WINAPI WTMgrPacketHookExW(HMGR hMgr, int nType, LPWSTR lpszModule, LPSTR lpszHookProc) {
    ApiTrace("WTMgrPacketHookExW");
    NoteEvidence("WTMgrPacketHookExW");
    CTraceCall call("WTMgrPacketHookExW", "hMgr %p, nType %d, lpszModule %p, lpszHookProc %p",
                    static_cast<void*>(hMgr), nType, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszHookProc));
    return call.Returns(nullptr);
}

BOOL WINAPI WTMgrPacketUnhook(HWTHOOK hHook) {
    ApiTrace("WTMgrPacketUnhook");
    NoteEvidence("WTMgrPacketUnhook");
    CTraceCall call("WTMgrPacketUnhook", "hHook %p", static_cast<void*>(hHook));
    return call.Returns(0);
}

LRESULT WINAPI WTMgrPacketHookNext(HWTHOOK hHook, int nCode, WPARAM wParam, LPARAM lParam) {
    ApiTrace("WTMgrPacketHookNext");
    NoteEvidence("WTMgrPacketHookNext");
    CTraceCall call("WTMgrPacketHookNext", "hHook %p, nCode %d, wParam %llu, lParam %lld",
                    static_cast<void*>(hHook), nCode, static_cast<unsigned long long>(wParam),
                    static_cast<long long>(lParam));
    return call.Returns(LRESULT{0});
}

}  // extern "C"
