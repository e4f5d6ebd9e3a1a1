// The system cursor of a system context (CXO_SYSTEM): while a stroke goes to
// such a context, the cursor follows the pen through the context's lcSys*
// fields, and the tip holds the button the pen's system button map gives
// from the stroke's start to its end. The context gets its packets as ever.
#pragma once

#include "core/line.h"
#include "core/mouse_stroke.h"
#include "core/point_source.h"
#include "core/pointer_mapping.h"

class CSystemCursor {
public:
    // A point of the stroke under way, for the context of the mapping.
    // lcSysMode 1 (relative) moves the cursor from where it was at the
    // stroke's start by what the pen moved, scaled by lcSysSens.
    void Follow(const SystemMapping& mapping, EPointerButton button, const CLine& point,
                EStrokePoint where, LONG xLines, LONG yLines);
    // The stroke ended without its end point (cut, or the pad went): the
    // button goes up where the cursor is.
    void Release();

private:
    ScreenPoint Where(const SystemMapping& mapping, const CLine& point, LONG xLines,
                      LONG yLines) const;

    CMouseStroke m_mouse;
    bool m_inStroke = false;
    ScreenPoint m_cursorAtStart{0, 0};
    ScreenPoint m_mappedAtStart{0, 0};
};
