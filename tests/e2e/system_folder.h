// Where an installed Wintab library is: the system folder, as applications
// that load wintab32.dll from there alone (Qt, GTK) name it.
#pragma once

#include <string>

namespace e2e {

// GetSystemDirectory's folder and `name` in it ("C:\windows\system32\..."; a
// 32-bit process on 64-bit Windows is given SysWOW64 in its place).
std::string SystemFolderFile(const std::string& name);

}  // namespace e2e
