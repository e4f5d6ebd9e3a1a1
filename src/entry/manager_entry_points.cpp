// The manager calls. The driver offers no manager (IFC_NMANAGERS is 0):
// WTMgrOpen gives no handle and every other call fails, looking at no
// argument and writing no buffer. Applications look these names up at
// start-up, or link against them, even when they never call them.
#include "core/api_trace.h"
#include "core/driver.h"
#include "wintab/wintab_api.h"

extern "C" {

HMGR WINAPI WTMgrOpen(HWND, UINT) {
    ApiTrace("WTMgrOpen");
    return nullptr;
}

BOOL WINAPI WTMgrClose(HMGR) {
    ApiTrace("WTMgrClose");
    return 0;
}

BOOL WINAPI WTMgrContextEnum(HMGR, WTENUMPROC, LPARAM) {
    ApiTrace("WTMgrContextEnum");
    return 0;
}

HWND WINAPI WTMgrContextOwner(HMGR, HCTX) {
    ApiTrace("WTMgrContextOwner");
    return nullptr;
}

HCTX WINAPI WTMgrDefContext(HMGR, BOOL) {
    ApiTrace("WTMgrDefContext");
    return nullptr;
}

HCTX WINAPI WTMgrDefContextEx(HMGR, UINT, BOOL) {
    ApiTrace("WTMgrDefContextEx");
    return nullptr;
}

UINT WINAPI WTMgrDeviceConfig(HMGR, UINT, HWND) {
    ApiTrace("WTMgrDeviceConfig");
    return 0;
}

BOOL WINAPI WTMgrExt(HMGR, UINT, LPVOID) {
    ApiTrace("WTMgrExt");
    return 0;
}

BOOL WINAPI WTMgrCsrEnable(HMGR, UINT, BOOL) {
    ApiTrace("WTMgrCsrEnable");
    return 0;
}

BOOL WINAPI WTMgrCsrButtonMap(HMGR, UINT, LPBYTE, LPBYTE) {
    ApiTrace("WTMgrCsrButtonMap");
    return 0;
}

BOOL WINAPI WTMgrCsrPressureBtnMarks(HMGR, UINT, DWORD, DWORD) {
    ApiTrace("WTMgrCsrPressureBtnMarks");
    return 0;
}

BOOL WINAPI WTMgrCsrPressureResponse(HMGR, UINT, UINT*, UINT*) {
    ApiTrace("WTMgrCsrPressureResponse");
    return 0;
}

BOOL WINAPI WTMgrCsrExt(HMGR, UINT, UINT, LPVOID) {
    ApiTrace("WTMgrCsrExt");
    return 0;
}

BOOL WINAPI WTMgrCsrPressureBtnMarksEx(HMGR, UINT, UINT*, UINT*) {
    ApiTrace("WTMgrCsrPressureBtnMarksEx");
    return 0;
}

BOOL WINAPI WTMgrConfigReplaceExA(HMGR, BOOL, LPSTR, LPSTR) {
    ApiTrace("WTMgrConfigReplaceExA");
    return 0;
}

BOOL WINAPI WTMgrConfigReplaceExW(HMGR, BOOL, LPWSTR, LPSTR) {
    if (CDriver* driver = LoadedDriver()) driver->NoteWideEntryPoint();
    ApiTrace("WTMgrConfigReplaceExW");
    return 0;
}

HWTHOOK WINAPI WTMgrPacketHookExA(HMGR, int, LPSTR, LPSTR) {
    ApiTrace("WTMgrPacketHookExA");
    return nullptr;
}

HWTHOOK WINAPI WTMgrPacketHookExW(HMGR, int, LPWSTR, LPSTR) {
    if (CDriver* driver = LoadedDriver()) driver->NoteWideEntryPoint();
    ApiTrace("WTMgrPacketHookExW");
    return nullptr;
}

BOOL WINAPI WTMgrPacketUnhook(HWTHOOK) {
    ApiTrace("WTMgrPacketUnhook");
    return 0;
}

LRESULT WINAPI WTMgrPacketHookNext(HWTHOOK, int, WPARAM, LPARAM) {
    ApiTrace("WTMgrPacketHookNext");
    return 0;
}

}  // extern "C"
