// The uninstall's last word on files in use: a program still running (an
// application that has wintab32.dll loaded, a settings window that did not
// close) keeps its file after RemoveFiles. Each installed file still there,
// and then the program folder, is removed at the next restart, and the
// installer says a restart is needed (exit code 3010) rather than that all
// is gone. Run in the elevated script after the files and folders are
// removed, on an uninstall only: an upgrade puts the same files back, which
// a removal at restart would take away.
//
// CustomActionData: the installed files, then the program folder, each
// followed by '|' (a character no path holds).
#include <string>
#include <vector>

#include "custom_action_support.h"

namespace {

constexpr wchar_t kAction[] = L"ScheduleFilesInUse";

std::vector<std::wstring> Paths(const std::wstring& data) {
    std::vector<std::wstring> paths;
    std::size_t start = 0;
    for (std::size_t end; (end = data.find(L'|', start)) != std::wstring::npos; start = end + 1) {
        if (end > start) paths.push_back(data.substr(start, end - start));
    }
    return paths;
}

}  // namespace

extern "C" UINT __stdcall ScheduleFilesInUse(MSIHANDLE install) {
    // This action is 32-bit: without this, System32 would name SysWOW64 to it
    // on 64-bit Windows, and the 64-bit DLL would not be seen. (On 32-bit
    // Windows the call fails and there is nothing to revert.)
    void* redirection = nullptr;
    const bool unredirected = Wow64DisableWow64FsRedirection(&redirection) != FALSE;
    bool scheduled = false;
    const std::vector<std::wstring> paths = Paths(Property(install, L"CustomActionData"));
    // In the given order: the files before the folder that holds them,
    // which a restart can remove only once it is empty. A folder left for
    // files of the user's own stays.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const bool folder = i + 1 == paths.size();
        std::wstring path = paths[i];
        // The folder as a name, without the separator that ends [INSTALLDIR].
        while (folder && path.size() > 3 && path.back() == L'\\') path.pop_back();
        if ((folder && !scheduled) || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
            Log(install, kAction, L"in use, removed at the next restart: " + path);
            scheduled = true;
        } else {
            Log(install, kAction,
                L"in use, and cannot be removed at the next restart (error " +
                    std::to_wstring(GetLastError()) + L"): " + path);
        }
    }
    if (unredirected) Wow64RevertWow64FsRedirection(redirection);
    if (scheduled) MsiSetMode(install, MSIRUNMODE_REBOOTATEND, TRUE);
    return ERROR_SUCCESS;
}
