// Where the pen puts the system pointer: a system context's lcSys* mapping,
// and the pad's whole surface onto a screen area (mouse mode). Screen
// coordinates grow downward, as the pad's device Y does.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "wintab/wintab.h"

struct ScreenPoint {
    int x, y;
};

// A system context's cursor, as its record gives it (lcInOrg/lcInExt in the
// pad's lines, lcSys* in screen pixels).
struct SystemMapping {
    LONG inOrgX = 0, inOrgY = 0, inExtX = 0, inExtY = 0;
    bool relative = false;  // lcSysMode
    int sysOrgX = 0, sysOrgY = 0, sysExtX = 0, sysExtY = 0;
    FIX32 sysSensX = 0x10000, sysSensY = 0x10000;
};

SystemMapping SystemMappingOf(const LOGCONTEXTA& record);

// One axis of the input area lcInOrg .. lcInOrg + lcInExt (the pad's lines,
// the device value plus half the lines) onto 0 .. size: the value held to
// the area, then scaled in 64 bits; 0 when lcInExt is 0. What the standard
// packets and a system context's cursor both map by.
std::int64_t ScaleAlongArea(LONG v, LONG lines, LONG inOrg, LONG inExt, std::int64_t size);

// The point (device units) on lcSysOrg .. lcSysOrg + |lcSysExt|: the input
// area's top-left corner at lcSysOrg (a negative extent reverses its axis),
// the point first held to the area, as the standard packets map it: a
// context whose output is its system rectangle with lcOutExtY negated gets
// the cursor's position as its packets. An axis whose lcInExt is 0 stays at
// lcSysOrg.
ScreenPoint MapToSystemRect(const SystemMapping& m, LONG x, LONG y, LONG xLines, LONG yLines);

// Relative system mode: the cursor moves by what the pen moved on the system
// rectangle since `from`, scaled by lcSysSens (16.16).
ScreenPoint MoveRelative(const SystemMapping& m, ScreenPoint cursorAtStart, ScreenPoint from,
                         ScreenPoint to);

// The largest rectangle of the pad's aspect within the area, centred.
platform::ScreenRect FitPadAspect(const platform::ScreenRect& area, LONG xLines, LONG yLines);

// The point (device units) on the rectangle: the pad's whole surface onto
// its pixels, held within them.
ScreenPoint MapPadToRect(const platform::ScreenRect& rect, LONG x, LONG y, LONG xLines,
                         LONG yLines);
