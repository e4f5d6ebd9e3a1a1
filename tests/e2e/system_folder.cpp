/*
 * Builds a file's full path in the system folder, or returns the bare name without one.
 */
#include "system_folder.h"

#include <windows.h>

namespace e2e {

std::string SystemFolderFile(const std::string& name) {
    char folder[MAX_PATH];
    const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return name;
    return std::string(folder, n) + "\\" + name;
}

}  // namespace e2e
