// The installer's stop of the pad service, run before any file is removed or
// replaced (uninstall, repair, upgrade, and ahead of a major upgrade's removal
// of the older product): a running .exe cannot be replaced on Windows. Every
// inkslab-pad.exe whose image is the installed program is ended; one run from
// anywhere else (a copy beside an application) is left alone. The clients'
// drivers start the program again when they next need the pad, within about
// a second: so the package runs this twice, before it validates the install
// (the user's own services) and again in its elevated script right before
// the files go (any session's, and one a client has started meanwhile).
//
// The programs: this package's file (the property PADSERVICEPROGRAM, or in
// the script, which sees no other property, CustomActionData) and the value
// PadServicePath under HKLM\Software\Corvane\inkSlab, 64-bit view (what an
// installed product wrote, wherever it put the program).
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "custom_action_support.h"

namespace {

constexpr wchar_t kAction[] = L"StopPadService";
constexpr wchar_t kProgramName[] = L"inkslab-pad.exe";
constexpr DWORD kExitWaitMs = 5000;

std::wstring InstalledPath() {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = static_cast<DWORD>(sizeof path - sizeof path[0]);
    DWORD type = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Corvane\\inkSlab", L"PadServicePath",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, &type, path, &size) != ERROR_SUCCESS)
        return {};
    return path;
}

// Ends the process if its image is one of the programs.
void EndIfInstalled(MSIHANDLE install, DWORD processId, const std::vector<std::wstring>& programs) {
    HANDLE process = OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
    if (process == nullptr) return;
    const std::wstring name = ImageOf(process);
    for (const std::wstring& program : programs) {
        if (name.empty() || !SamePath(name, program)) continue;
        const bool ended = TerminateProcess(process, 1) &&
                           WaitForSingleObject(process, kExitWaitMs) == WAIT_OBJECT_0;
        Log(install, kAction,
            (ended ? L"ended process " : L"could not end process ") + std::to_wstring(processId) +
                L" (" + name + L")");
        break;
    }
    CloseHandle(process);
}

}  // namespace

extern "C" UINT __stdcall StopPadService(MSIHANDLE install) {
    std::vector<std::wstring> programs;
    const bool inScript = MsiGetMode(install, MSIRUNMODE_SCHEDULED) != FALSE;
    const std::wstring own =
        Property(install, inScript ? L"CustomActionData" : L"PADSERVICEPROGRAM");
    for (const std::wstring& path : {own, InstalledPath()}) {
        if (!path.empty()) programs.push_back(LongForm(path));
    }
    if (programs.empty()) return ERROR_SUCCESS;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        Log(install, kAction, L"no process list");
        return ERROR_SUCCESS;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        // The name first: only a program of that name is opened to be looked at.
        if (CompareStringOrdinal(entry.szExeFile, -1, kProgramName, -1, TRUE) == CSTR_EQUAL)
            EndIfInstalled(install, entry.th32ProcessID, programs);
    }
    CloseHandle(snapshot);
    // A service that cannot be ended leaves its file in use: Windows Installer
    // then replaces it at the next restart, as it does any file in use.
    return ERROR_SUCCESS;
}
