// Device coordinates (centred on zero) into the output rectangle of a
// context.
#pragma once

#include "wintab/wintab.h"

struct MappedPoint {
    LONG pkX;
    LONG pkY;
};

// Maps with the origins and extents of ctx. Y is inverted; nothing is
// clamped.
MappedPoint MapToContext(const LOGCONTEXTA& ctx, LONG x, LONG y);
