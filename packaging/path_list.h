// A PATH value's entries, as the installer's tidy of the system PATH reads
// them (path_tidy.cpp); no system calls, so that the native tests cover it.
#pragma once

#include <string>

// The value without its empty entries: "a;;b;" is "a;b". An empty entry
// means nothing on Windows, and Wine's command prompt ends its search for a
// program at the first one; Wine's installer leaves one where it removes an
// entry ("a;b" without b is "a;"), and makes one where it appends to a value
// that ends in ';'.
std::wstring WithoutEmptyEntries(const std::wstring& path);
