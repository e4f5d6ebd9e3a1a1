// The installer's tidy of the system PATH, in the elevated script right after
// the Environment table's entry for the program folder is written or
// removed: empty entries go (path_list.h says why), whoever left them, so
// that an uninstall leaves no ";" behind and a later install adds no ";;".
// The value keeps its type (REG_EXPAND_SZ, with its %SystemRoot%).
#include <string>

#include "custom_action_support.h"
#include "path_list.h"

namespace {

constexpr wchar_t kAction[] = L"TidyPath";
constexpr wchar_t kEnvironment[] =
    L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";

}  // namespace

extern "C" UINT __stdcall TidyPath(MSIHANDLE install) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironment, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return ERROR_SUCCESS;
    DWORD type = 0, size = 0;
    std::wstring path;
    if (RegQueryValueExW(key, L"PATH", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        path.resize(size / sizeof(wchar_t) + 1);
        size = static_cast<DWORD>(path.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key, L"PATH", nullptr, &type, reinterpret_cast<BYTE*>(path.data()),
                             &size) != ERROR_SUCCESS)
            path.clear();
        path.resize(path.find(L'\0') == std::wstring::npos ? path.size() : path.find(L'\0'));
    }
    const std::wstring tidy = WithoutEmptyEntries(path);
    if (!path.empty() && tidy != path) {
        const LONG r =
            RegSetValueExW(key, L"PATH", 0, type, reinterpret_cast<const BYTE*>(tidy.c_str()),
                           static_cast<DWORD>((tidy.size() + 1) * sizeof(wchar_t)));
        Log(install, kAction,
            r == ERROR_SUCCESS ? L"PATH without its empty entries: " + tidy
                               : L"PATH could not be written (error " + std::to_wstring(r) + L")");
    }
    RegCloseKey(key);
    return ERROR_SUCCESS;
}
