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
    CTraceCall call(EApi::WTMgrOpen, "hWnd %p, wMsgBase 0x%x", static_cast<void*>(hWnd), wMsgBase);
    NoteEvidence("WTMgrOpen");
    return call.Returns(nullptr);
}

BOOL WINAPI WTMgrClose(HMGR hMgr) {
    CTraceCall call(EApi::WTMgrClose, "hMgr %p", static_cast<void*>(hMgr));
    NoteEvidence("WTMgrClose");
    return call.Returns(0);
}

BOOL WINAPI WTMgrContextEnum(HMGR hMgr, WTENUMPROC lpEnumFunc, LPARAM lParam) {
    CTraceCall call(EApi::WTMgrContextEnum, "hMgr %p, lpEnumFunc %s, lParam %lld",
                    static_cast<void*>(hMgr), lpEnumFunc ? "set" : "null",
                    static_cast<long long>(lParam));
    NoteEvidence("WTMgrContextEnum");
    return call.Returns(0);
}

HWND WINAPI WTMgrContextOwner(HMGR hMgr, HCTX hCtx) {
    CTraceCall call(EApi::WTMgrContextOwner, "hMgr %p, hCtx %p", static_cast<void*>(hMgr),
                    static_cast<void*>(hCtx));
    NoteEvidence("WTMgrContextOwner");
    return call.Returns(nullptr);
}

HCTX WINAPI WTMgrDefContext(HMGR hMgr, BOOL fSystem) {
    CTraceCall call(EApi::WTMgrDefContext, "hMgr %p, fSystem %d", static_cast<void*>(hMgr),
                    fSystem);
    NoteEvidence("WTMgrDefContext");
    return call.Returns(nullptr);
}

HCTX WINAPI WTMgrDefContextEx(HMGR hMgr, UINT wDevice, BOOL fSystem) {
    CTraceCall call(EApi::WTMgrDefContextEx, "hMgr %p, wDevice %u, fSystem %d",
                    static_cast<void*>(hMgr), wDevice, fSystem);
    NoteEvidence("WTMgrDefContextEx");
    return call.Returns(nullptr);
}

UINT WINAPI WTMgrDeviceConfig(HMGR hMgr, UINT wDevice, HWND hWnd) {
    CTraceCall call(EApi::WTMgrDeviceConfig, "hMgr %p, wDevice %u, hWnd %p",
                    static_cast<void*>(hMgr), wDevice, static_cast<void*>(hWnd));
    NoteEvidence("WTMgrDeviceConfig");
    return call.Returns(UINT{0});
}

BOOL WINAPI WTMgrExt(HMGR hMgr, UINT wExt, LPVOID lpData) {
    CTraceCall call(EApi::WTMgrExt, "hMgr %p, wExt %u, lpData %p", static_cast<void*>(hMgr), wExt,
                    lpData);
    NoteEvidence("WTMgrExt");
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrEnable(HMGR hMgr, UINT wCursor, BOOL fEnable) {
    CTraceCall call(EApi::WTMgrCsrEnable, "hMgr %p, wCursor %u, fEnable %d",
                    static_cast<void*>(hMgr), wCursor, fEnable);
    NoteEvidence("WTMgrCsrEnable");
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrButtonMap(HMGR hMgr, UINT wCursor, LPBYTE lpLogBtns, LPBYTE lpSysBtns) {
    CTraceCall call(EApi::WTMgrCsrButtonMap, "hMgr %p, wCursor %u, lpLogBtns %p, lpSysBtns %p",
                    static_cast<void*>(hMgr), wCursor, static_cast<void*>(lpLogBtns),
                    static_cast<void*>(lpSysBtns));
    NoteEvidence("WTMgrCsrButtonMap");
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR hMgr, UINT wCsr, DWORD lpNMarks, DWORD lpTMarks) {
    CTraceCall call(EApi::WTMgrCsrPressureBtnMarks,
                    "hMgr %p, wCsr %u, lpNMarks 0x%lx, lpTMarks 0x%lx", static_cast<void*>(hMgr),
                    wCsr, static_cast<unsigned long>(lpNMarks),
                    static_cast<unsigned long>(lpTMarks));
    NoteEvidence("WTMgrCsrPressureBtnMarks");
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrPressureResponse(HMGR hMgr, UINT wCsr, UINT* lpNResp, UINT* lpTResp) {
    CTraceCall call(EApi::WTMgrCsrPressureResponse, "hMgr %p, wCsr %u, lpNResp %p, lpTResp %p",
                    static_cast<void*>(hMgr), wCsr, static_cast<void*>(lpNResp),
                    static_cast<void*>(lpTResp));
    NoteEvidence("WTMgrCsrPressureResponse");
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrExt(HMGR hMgr, UINT wCsr, UINT wExt, LPVOID lpData) {
    CTraceCall call(EApi::WTMgrCsrExt, "hMgr %p, wCsr %u, wExt %u, lpData %p",
                    static_cast<void*>(hMgr), wCsr, wExt, lpData);
    NoteEvidence("WTMgrCsrExt");
    return call.Returns(0);
}

BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR hMgr, UINT wCsr, UINT* lpNMarks, UINT* lpTMarks) {
    CTraceCall call(EApi::WTMgrCsrPressureBtnMarksEx, "hMgr %p, wCsr %u, lpNMarks %p, lpTMarks %p",
                    static_cast<void*>(hMgr), wCsr, static_cast<void*>(lpNMarks),
                    static_cast<void*>(lpTMarks));
    NoteEvidence("WTMgrCsrPressureBtnMarksEx");
    return call.Returns(0);
}

BOOL WINAPI WTMgrConfigReplaceExA(HMGR hMgr, BOOL fInstall, LPSTR lpszModule, LPSTR lpszCfgProc) {
    CTraceCall call(EApi::WTMgrConfigReplaceExA,
                    "hMgr %p, fInstall %d, lpszModule %p, lpszCfgProc %p", static_cast<void*>(hMgr),
                    fInstall, static_cast<void*>(lpszModule), static_cast<void*>(lpszCfgProc));
    NoteEvidence("WTMgrConfigReplaceExA");
    return call.Returns(0);
}

BOOL WINAPI WTMgrConfigReplaceExW(HMGR hMgr, BOOL fInstall, LPWSTR lpszModule, LPSTR lpszCfgProc) {
    CTraceCall call(EApi::WTMgrConfigReplaceExW,
                    "hMgr %p, fInstall %d, lpszModule %p, lpszCfgProc %p", static_cast<void*>(hMgr),
                    fInstall, static_cast<void*>(lpszModule), static_cast<void*>(lpszCfgProc));
    NoteEvidence("WTMgrConfigReplaceExW");
    return call.Returns(0);
}

HWTHOOK WINAPI WTMgrPacketHookExA(HMGR hMgr, int nType, LPSTR lpszModule, LPSTR lpszHookProc) {
    CTraceCall call(EApi::WTMgrPacketHookExA, "hMgr %p, nType %d, lpszModule %p, lpszHookProc %p",
                    static_cast<void*>(hMgr), nType, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszHookProc));
    NoteEvidence("WTMgrPacketHookExA");
    return call.Returns(nullptr);
}

HWTHOOK WINAPI WTMgrPacketHookExW(HMGR hMgr, int nType, LPWSTR lpszModule, LPSTR lpszHookProc) {
    CTraceCall call(EApi::WTMgrPacketHookExW, "hMgr %p, nType %d, lpszModule %p, lpszHookProc %p",
                    static_cast<void*>(hMgr), nType, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszHookProc));
    NoteEvidence("WTMgrPacketHookExW");
    return call.Returns(nullptr);
}

BOOL WINAPI WTMgrPacketUnhook(HWTHOOK hHook) {
    CTraceCall call(EApi::WTMgrPacketUnhook, "hHook %p", static_cast<void*>(hHook));
    NoteEvidence("WTMgrPacketUnhook");
    return call.Returns(0);
}

LRESULT WINAPI WTMgrPacketHookNext(HWTHOOK hHook, int nCode, WPARAM wParam, LPARAM lParam) {
    CTraceCall call(EApi::WTMgrPacketHookNext, "hHook %p, nCode %d, wParam %llu, lParam %lld",
                    static_cast<void*>(hHook), nCode, static_cast<unsigned long long>(wParam),
                    static_cast<long long>(lParam));
    NoteEvidence("WTMgrPacketHookNext");
    return call.Returns(LRESULT{0});
}

}  // extern "C"
