// The manager calls. The driver offers no manager (IFC_NMANAGERS is 0):
// WTMgrOpen gives no handle and every other call fails, writing no buffer;
// the arguments are only logged. Applications look these names up at
// start-up, or link against them, even when they never call them.
#include "core/api_trace.h"
#include "core/driver.h"
#include "wintab/wintab_api.h"

extern "C" {

// The body never asks for the loaded driver, so the answer is the same before and after
// DriverLoad. hWnd is sent no message and wMsgBase is not kept.
HMGR WINAPI WTMgrOpen(HWND hWnd, UINT wMsgBase) {
    ApiTrace("WTMgrOpen");
    CTraceCall call("WTMgrOpen", "hWnd %p, wMsgBase 0x%x", static_cast<void*>(hWnd), wMsgBase);
    return call.Returns(nullptr);
}

// WTMgrOpen hands out no handle, so there is no manager state to release; a null hMgr gets the
// same 0.
BOOL WINAPI WTMgrClose(HMGR hMgr) {
    ApiTrace("WTMgrClose");
    CTraceCall call("WTMgrClose", "hMgr %p", static_cast<void*>(hMgr));
    return call.Returns(0);
}

// lpEnumFunc is never called, even while contexts are open, so a caller that gathers results in
// its callback ends up with none.
BOOL WINAPI WTMgrContextEnum(HMGR hMgr, WTENUMPROC lpEnumFunc, LPARAM lParam) {
    ApiTrace("WTMgrContextEnum");
    // The callback is logged as set or null because a function pointer does not portably convert
    // to the void* that %p takes. LPARAM's width follows the build, hence the cast to match %lld.
    CTraceCall call("WTMgrContextEnum", "hMgr %p, lpEnumFunc %s, lParam %lld",
                    static_cast<void*>(hMgr), lpEnumFunc ? "set" : "null",
                    static_cast<long long>(lParam));
    return call.Returns(0);
}

// The context table is not consulted: a handle that WTOpenA returned gets a null window just as an
// unknown one does.
HWND WINAPI WTMgrContextOwner(HMGR hMgr, HCTX hCtx) {
    ApiTrace("WTMgrContextOwner");
    CTraceCall call("WTMgrContextOwner", "hMgr %p, hCtx %p", static_cast<void*>(hMgr),
                    static_cast<void*>(hCtx));
    return call.Returns(nullptr);
}

// Null for both values of fSystem, so a caller must test the result before passing it on as a
// context handle.
HCTX WINAPI WTMgrDefContext(HMGR hMgr, BOOL fSystem) {
    ApiTrace("WTMgrDefContext");
    CTraceCall call("WTMgrDefContext", "hMgr %p, fSystem %d", static_cast<void*>(hMgr), fSystem);
    return call.Returns(nullptr);
}

// wDevice is not range-checked: device 0 and a device that does not exist both get the null
// handle.
HCTX WINAPI WTMgrDefContextEx(HMGR hMgr, UINT wDevice, BOOL fSystem) {
    ApiTrace("WTMgrDefContextEx");
    CTraceCall call("WTMgrDefContextEx", "hMgr %p, wDevice %u, fSystem %d",
                    static_cast<void*>(hMgr), wDevice, fSystem);
    return call.Returns(nullptr);
}

// No dialog is opened over hWnd. The result is a UINT rather than a BOOL, so the zero is spelled
// with that type.
UINT WINAPI WTMgrDeviceConfig(HMGR hMgr, UINT wDevice, HWND hWnd) {
    ApiTrace("WTMgrDeviceConfig");
    CTraceCall call("WTMgrDeviceConfig", "hMgr %p, wDevice %u, hWnd %p", static_cast<void*>(hMgr),
                    wDevice, static_cast<void*>(hWnd));
    return call.Returns(UINT{0});
}

// lpData is logged as an address and never dereferenced, so null or a buffer of the wrong size for
// wExt does no harm here.
BOOL WINAPI WTMgrExt(HMGR hMgr, UINT wExt, LPVOID lpData) {
    ApiTrace("WTMgrExt");
    CTraceCall call("WTMgrExt", "hMgr %p, wExt %u, lpData %p", static_cast<void*>(hMgr), wExt,
                    lpData);
    return call.Returns(0);
}

// The flag is recorded nowhere: the 0 tells the caller that the cursor stays as it was, whether
// fEnable is 0 or 1.
BOOL WINAPI WTMgrCsrEnable(HMGR hMgr, UINT wCursor, BOOL fEnable) {
    ApiTrace("WTMgrCsrEnable");
    CTraceCall call("WTMgrCsrEnable", "hMgr %p, wCursor %u, fEnable %d", static_cast<void*>(hMgr),
                    wCursor, fEnable);
    return call.Returns(0);
}

// Both button maps are logged by address only; their bytes are neither read as a new mapping nor
// filled with a current one.
BOOL WINAPI WTMgrCsrButtonMap(HMGR hMgr, UINT wCursor, LPBYTE lpLogBtns, LPBYTE lpSysBtns) {
    ApiTrace("WTMgrCsrButtonMap");
    CTraceCall call("WTMgrCsrButtonMap", "hMgr %p, wCursor %u, lpLogBtns %p, lpSysBtns %p",
                    static_cast<void*>(hMgr), wCursor, static_cast<void*>(lpLogBtns),
                    static_cast<void*>(lpSysBtns));
    return call.Returns(0);
}

// Despite their lp prefix the two marks are DWORD values, not pointers, so they are logged in hex.
// The casts to unsigned long match %lx whatever type DWORD has in the build.
BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR hMgr, UINT wCsr, DWORD lpNMarks, DWORD lpTMarks) {
    ApiTrace("WTMgrCsrPressureBtnMarks");
    CTraceCall call("WTMgrCsrPressureBtnMarks", "hMgr %p, wCsr %u, lpNMarks 0x%lx, lpTMarks 0x%lx",
                    static_cast<void*>(hMgr), wCsr, static_cast<unsigned long>(lpNMarks),
                    static_cast<unsigned long>(lpTMarks));
    return call.Returns(0);
}

// The response arrays are not read, so their length does not matter, and null for either one
// changes nothing.
BOOL WINAPI WTMgrCsrPressureResponse(HMGR hMgr, UINT wCsr, UINT* lpNResp, UINT* lpTResp) {
    ApiTrace("WTMgrCsrPressureResponse");
    CTraceCall call("WTMgrCsrPressureResponse", "hMgr %p, wCsr %u, lpNResp %p, lpTResp %p",
                    static_cast<void*>(hMgr), wCsr, static_cast<void*>(lpNResp),
                    static_cast<void*>(lpTResp));
    return call.Returns(0);
}

// Unlike WTMgrExt this takes a cursor as well as an extension; neither index is checked before the
// 0.
BOOL WINAPI WTMgrCsrExt(HMGR hMgr, UINT wCsr, UINT wExt, LPVOID lpData) {
    ApiTrace("WTMgrCsrExt");
    CTraceCall call("WTMgrCsrExt", "hMgr %p, wCsr %u, wExt %u, lpData %p", static_cast<void*>(hMgr),
                    wCsr, wExt, lpData);
    return call.Returns(0);
}

// Here the marks are real pointers, unlike the DWORDs of WTMgrCsrPressureBtnMarks, so %p fits and
// the values behind them stay unread.
BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR hMgr, UINT wCsr, UINT* lpNMarks, UINT* lpTMarks) {
    ApiTrace("WTMgrCsrPressureBtnMarksEx");
    CTraceCall call("WTMgrCsrPressureBtnMarksEx", "hMgr %p, wCsr %u, lpNMarks %p, lpTMarks %p",
                    static_cast<void*>(hMgr), wCsr, static_cast<void*>(lpNMarks),
                    static_cast<void*>(lpTMarks));
    return call.Returns(0);
}

// The module is not loaded and the procedure is not looked up, whichever way fInstall is set. The
// strings are logged as addresses, so even an unterminated one is harmless.
BOOL WINAPI WTMgrConfigReplaceExA(HMGR hMgr, BOOL fInstall, LPSTR lpszModule, LPSTR lpszCfgProc) {
    ApiTrace("WTMgrConfigReplaceExA");
    CTraceCall call("WTMgrConfigReplaceExA", "hMgr %p, fInstall %d, lpszModule %p, lpszCfgProc %p",
                    static_cast<void*>(hMgr), fInstall, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszCfgProc));
    return call.Returns(0);
}

// Only the module name is wide; lpszCfgProc stays a narrow string in this form too. NoteWideCall
// comes first, as in the other W entry points.
BOOL WINAPI WTMgrConfigReplaceExW(HMGR hMgr, BOOL fInstall, LPWSTR lpszModule, LPSTR lpszCfgProc) {
    NoteWideCall();
    ApiTrace("WTMgrConfigReplaceExW");
    CTraceCall call("WTMgrConfigReplaceExW", "hMgr %p, fInstall %d, lpszModule %p, lpszCfgProc %p",
                    static_cast<void*>(hMgr), fInstall, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszCfgProc));
    return call.Returns(0);
}

// No hook is installed, and the null result says so: the caller has nothing to pass to
// WTMgrPacketUnhook later.
HWTHOOK WINAPI WTMgrPacketHookExA(HMGR hMgr, int nType, LPSTR lpszModule, LPSTR lpszHookProc) {
    ApiTrace("WTMgrPacketHookExA");
    CTraceCall call("WTMgrPacketHookExA", "hMgr %p, nType %d, lpszModule %p, lpszHookProc %p",
                    static_cast<void*>(hMgr), nType, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszHookProc));
    return call.Returns(nullptr);
}

// As in WTMgrConfigReplaceExW, the module name is wide and the procedure name narrow. No text is
// converted, since both are logged as pointers.
HWTHOOK WINAPI WTMgrPacketHookExW(HMGR hMgr, int nType, LPWSTR lpszModule, LPSTR lpszHookProc) {
    NoteWideCall();
    ApiTrace("WTMgrPacketHookExW");
    CTraceCall call("WTMgrPacketHookExW", "hMgr %p, nType %d, lpszModule %p, lpszHookProc %p",
                    static_cast<void*>(hMgr), nType, static_cast<void*>(lpszModule),
                    static_cast<void*>(lpszHookProc));
    return call.Returns(nullptr);
}

// Both hook installers return null, so no hHook can name a hook of this driver and there is none
// to remove.
BOOL WINAPI WTMgrPacketUnhook(HWTHOOK hHook) {
    ApiTrace("WTMgrPacketUnhook");
    CTraceCall call("WTMgrPacketUnhook", "hHook %p", static_cast<void*>(hHook));
    return call.Returns(0);
}

// There is no hook chain to pass the call along, so nCode is not acted on and the result is a
// plain zero. WPARAM is unsigned and LPARAM signed, hence the two different casts.
LRESULT WINAPI WTMgrPacketHookNext(HWTHOOK hHook, int nCode, WPARAM wParam, LPARAM lParam) {
    ApiTrace("WTMgrPacketHookNext");
    CTraceCall call("WTMgrPacketHookNext", "hHook %p, nCode %d, wParam %llu, lParam %lld",
                    static_cast<void*>(hHook), nCode, static_cast<unsigned long long>(wParam),
                    static_cast<long long>(lParam));
    return call.Returns(LRESULT{0});
}

}  // extern "C"
