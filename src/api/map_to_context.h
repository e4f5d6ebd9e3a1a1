// Device coordinates (centred on zero) into the output rectangle of a
// context.
#pragma once

#include "wintab/wintab.h"

struct MappedPoint {
    LONG pkX;
    LONG pkY;
};

// The classic mapping, with the origins and extents of ctx. Y is inverted;
// nothing is clamped; the output origin narrows the range but is not added.
// A negative output extent mirrors its axis within 0 .. |extent|. In both
// mappings an axis whose input extent is 0 takes the pad's whole axis
// (xLines, yLines: its lines), as routing does.
MappedPoint MapToContext(const LOGCONTEXTA& ctx, LONG x, LONG y, LONG xLines, LONG yLines);

// The standard mapping: the input area lcInOrg .. lcInOrg + lcInExt in the
// pad's own units (0 .. lines, the device value plus half the lines), onto
// lcOutOrg .. lcOutOrg + |lcOutExt|, clamped there. A positive extent keeps
// the driver's orientation (Y inverted: the pad's top edge at the largest
// Y), a negative one reverses the axis.
MappedPoint MapToOutputRect(const LOGCONTEXTA& ctx, LONG x, LONG y, LONG xLines, LONG yLines);
