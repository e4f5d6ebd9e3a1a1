// The installer's check of its properties, before anything changes (run in
// the UI sequence and again in the execute sequence, unless installed):
// PROTOCOLMODE 0..3, PORT COM1..COM256 and SPEED a whole number from 1 to
// 2147483647, read as the driver reads its settings, COMPATIBILITY classic,
// standard or auto, MOUSEMODE on or off; and the x86 package only on 32-bit
// Windows. A refused
// install ends with ERROR_INSTALL_FAILURE (1603) and says why, in an error
// message: the installer's log has it (msiexec /l*v), and a full UI shows
// it. A launch condition cannot do it here: under Wine its message reaches
// neither the log nor the exit code, and conditions compare numbers only up
// to 32767 on Windows.
#include <initializer_list>
#include <string>

#include "config/line_speed.h"
#include "custom_action_support.h"
#include "platform/port_names.h"

namespace {

// The text as the driver's narrow reading sees it: anything beyond ASCII
// stands for a character no port name or number has.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c > 0 && c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// In any case, as a condition's ~= compares.
bool IsOneOf(const std::wstring& value, std::initializer_list<const wchar_t*> words) {
    for (const wchar_t* word : words)
        if (CompareStringOrdinal(value.c_str(), -1, word, -1, TRUE) == CSTR_EQUAL) return true;
    return false;
}

std::wstring Given(const wchar_t* name, const std::wstring& value) {
    return L", not " + std::wstring(name) + L"=\"" + value + L"\".";
}

// Why the install is refused; empty when it is not.
std::wstring Refusal(MSIHANDLE install) {
    const std::wstring mode = Property(install, L"PROTOCOLMODE");
    if (mode != L"0" && mode != L"1" && mode != L"2" && mode != L"3")
        return L"PROTOCOLMODE must be 0, 1, 2 or 3" + Given(L"PROTOCOLMODE", mode);
    const std::wstring port = Property(install, L"PORT");
    if (platform::ComPortNumber(Narrow(port).c_str()) == 0)
        return L"PORT must be one of COM1 to COM256" + Given(L"PORT", port);
    // No SPEED: the mode's default, which the execute sequence sets.
    const std::wstring speed = Property(install, L"SPEED");
    if (!speed.empty() && LineSpeedOf(Narrow(speed).c_str()) == 0)
        return L"SPEED must be a line speed in bits per second, a whole number from 1 to "
               L"2147483647, such as 115200" +
               Given(L"SPEED", speed);
    const std::wstring compatibility = Property(install, L"COMPATIBILITY");
    if (!IsOneOf(compatibility, {L"classic", L"standard", L"auto"}))
        return L"COMPATIBILITY must be classic, standard or auto" +
               Given(L"COMPATIBILITY", compatibility);
    const std::wstring mouse = Property(install, L"MOUSEMODE");
    if (!IsOneOf(mouse, {L"on", L"off"}))
        return L"MOUSEMODE must be on or off" + Given(L"MOUSEMODE", mouse);
    if (Property(install, L"PACKAGEARCH") == L"x86" && !Property(install, L"VersionNT64").empty())
        return L"This package is for 32-bit Windows. On 64-bit Windows install the x64 package.";
    return {};
}

}  // namespace

extern "C" UINT __stdcall CheckProperties(MSIHANDLE install) {
    const std::wstring why = Refusal(install);
    if (why.empty()) return ERROR_SUCCESS;
    // Field 1, not the template: the value given is not formatted.
    PMSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0, L"[1]");
    MsiRecordSetStringW(record, 1, why.c_str());
    MsiProcessMessage(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), record);
    return ERROR_INSTALL_FAILURE;
}
