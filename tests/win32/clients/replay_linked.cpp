// An application linked with an import library that names the manager calls
// (as one built against the Wintab SDK's library is): Windows loads
// wintab32.dll with the program and resolves every imported name before
// main runs, so a name the DLL lacks stops the program from starting at
// all. Once running, it finds our driver, and no manager.
#include <cstring>
#include <string>

#include "replay.h"
#include "wintab/wintab_api.h"

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    r.Note("started with wintab32.dll loaded through its import library");
    char id[1000] = {};
    if (WTInfoA(0, 0, nullptr) == 0) r.Stop("info", "WTInfoA(0, 0, NULL) answers 0");
    WTInfoA(WTI_INTERFACE, IFC_WINTABID, id);
    if (std::strncmp(id, "inkSlab", 7) != 0)
        r.Stop("wintab", std::string("another driver answers: ") + id);
    r.Note(std::string("driver ") + id);

    // No manager is offered: every call that needs one fails.
    if (WTMgrOpen(r.Window(), WT_DEFBASE) != nullptr) r.Stop("manager", "WTMgrOpen gave a manager");
    struct Call {
        const char* name;
        bool succeeded;
    };
    BYTE map[64] = {};
    UINT marks[2] = {};
    char module[] = "mgr.dll";
    char proc[] = "Hook";
    WCHAR wideModule[] = u"mgr.dll";
    HWTHOOK hook = nullptr;
    const Call calls[] = {
        {"WTMgrClose", WTMgrClose(nullptr) != 0},
        {"WTMgrContextEnum", WTMgrContextEnum(nullptr, nullptr, 0) != 0},
        {"WTMgrContextOwner", WTMgrContextOwner(nullptr, nullptr) != nullptr},
        {"WTMgrDefContext", WTMgrDefContext(nullptr, TRUE) != nullptr},
        {"WTMgrDefContextEx", WTMgrDefContextEx(nullptr, 0, TRUE) != nullptr},
        {"WTMgrDeviceConfig", WTMgrDeviceConfig(nullptr, 0, r.Window()) != 0},
        {"WTMgrExt", WTMgrExt(nullptr, 0, map) != 0},
        {"WTMgrCsrEnable", WTMgrCsrEnable(nullptr, 1, TRUE) != 0},
        {"WTMgrCsrButtonMap", WTMgrCsrButtonMap(nullptr, 1, map, map + 32) != 0},
        {"WTMgrCsrPressureBtnMarks", WTMgrCsrPressureBtnMarks(nullptr, 1, 0, 0) != 0},
        {"WTMgrCsrPressureResponse", WTMgrCsrPressureResponse(nullptr, 1, marks, marks) != 0},
        {"WTMgrCsrExt", WTMgrCsrExt(nullptr, 1, 0, map) != 0},
        {"WTMgrCsrPressureBtnMarksEx", WTMgrCsrPressureBtnMarksEx(nullptr, 1, marks, marks) != 0},
        {"WTMgrConfigReplaceExA", WTMgrConfigReplaceExA(nullptr, TRUE, module, proc) != 0},
        {"WTMgrConfigReplaceExW", WTMgrConfigReplaceExW(nullptr, TRUE, wideModule, proc) != 0},
        {"WTMgrPacketHookExA", (hook = WTMgrPacketHookExA(nullptr, 0, module, proc)) != nullptr},
        {"WTMgrPacketHookExW", WTMgrPacketHookExW(nullptr, 0, wideModule, proc) != nullptr},
        {"WTMgrPacketHookNext", WTMgrPacketHookNext(hook, 0, 0, 0) != 0},
        {"WTMgrPacketUnhook", WTMgrPacketUnhook(hook) != 0},
    };
    for (const Call& c : calls)
        if (c.succeeded) r.Stop("manager", std::string(c.name) + " succeeded without a manager");
    r.Note("every manager call fails: there is no manager");
    r.Finish();
}
