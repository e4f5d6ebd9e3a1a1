// The constant answer blocks: the status values and the cursor description.
#pragma once

#include <cstddef>

#include "wintab/wintab.h"

// STA_CONTEXTS .. STA_SYSBTNUSE in index order; constant 0, they do not
// follow open contexts.
extern const DWORD StatusInfo[8];

// The WTI_CURSORS block: 428 zero bytes.
inline constexpr std::size_t kCursorInfoSize = 428;
extern const BYTE CursorInfo[kCursorInfoSize];

inline constexpr char kWintabId[] = "inkSlab signaturecapture 1.0";
