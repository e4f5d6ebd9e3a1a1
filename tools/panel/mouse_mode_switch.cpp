/*
 * Carries out a mouse mode change in three steps: store the settings, set or remove the user's
 * logon entry, then inform the service. A refused store ends it before the other two. The later
 * steps do not turn the result false; their outcome is only added to the message.
 */
#include "panel/mouse_mode_switch.h"

#include <windows.h>

#include "panel/wide_text.h"

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"inkSlab Pad";

// Only the presence of the value is checked, not its command. The 64-bit view is named so that a
// 32-bit build is not redirected to another key.
bool MachineEntryStartsService() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return false;
    const bool found =
        RegQueryValueExW(key, kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

bool SetUserEntry(const std::string& program) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // Quoted, so that a path with spaces is run as one program name.
    const std::wstring command = L"\"" + Widen(program) + L"\"";
    const bool ok =
        RegSetValueExW(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void RemoveUserEntry() {
    HKEY key = nullptr;
    // With no key there is no entry to remove.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, kRunValue);
    RegCloseKey(key);
}

}  // namespace

bool ApplyMouseMode(const MouseModeState& was, const MouseModeState& wanted, std::wstring* said) {
    std::string problem;
    if (!StoreMouseMode(was, wanted, &problem)) {
        *said = Widen(problem);
        return false;
    }
    const std::string program = MouseModeServiceProgram();
    std::wstring logon;
    if (!wanted.on) {
        RemoveUserEntry();
    } else if (!MachineEntryStartsService() && !program.empty()) {
        logon = SetUserEntry(program) ? L" It starts at each logon."
                                      : L" The logon entry cannot be written.";
    }
    *said = std::wstring(L"Mouse mode is ") + (wanted.on ? L"on." : L"off.") + logon;
    // An area changed while the mode stays off is only stored; the service hears of it when the
    // mode is turned on.
    if (wanted.on != was.on || (wanted.on && wanted.area != was.area)) {
        const std::string service = BringServiceInStep(wanted.on, program);
        if (!service.empty()) *said += L" " + Widen(service);
    }
    return true;
}
