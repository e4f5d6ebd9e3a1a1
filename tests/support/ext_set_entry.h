// WTExtSet as a test linked with the library reaches it. On Windows only the
// DLL's export table names it, pointing at WTExtGet's body, so the library
// has no symbol of its own for it.
#pragma once

#include "wintab/wintab_api.h"

#if defined(_WIN32)
inline const auto kExtSetEntry = &WTExtGet;
#else
inline const auto kExtSetEntry = &WTExtSet;
#endif
