/*
 * Turns the points of a stroke into begin, move and end calls on the mouse; the first point stores
 * the cursor and mapped positions from which relative mode places the later ones.
 */
#include "core/system_cursor.h"

#include "platform/platform.h"

ScreenPoint CSystemCursor::Where(const SystemMapping& mapping, const CLine& point, LONG xLines,
                                 LONG yLines) const {
    const ScreenPoint mapped = MapToSystemRect(mapping, point.m_x, point.m_y, xLines, yLines);
    return mapping.relative ? MoveRelative(mapping, m_cursorAtStart, m_mappedAtStart, mapped)
                            : mapped;
}

void CSystemCursor::Follow(const SystemMapping& mapping, EPointerButton button, const CLine& point,
                           EStrokePoint where, LONG xLines, LONG yLines) {
    if (where == EStrokePoint::kStrokeStart || !m_inStroke) {
        // A stroke picked up halfway (its start went elsewhere) begins here.
        m_mappedAtStart = MapToSystemRect(mapping, point.m_x, point.m_y, xLines, yLines);
        // With no cursor position to read, relative movement starts from the mapped point instead.
        if (!platform::PointerInput().CursorPosition(&m_cursorAtStart.x, &m_cursorAtStart.y))
            m_cursorAtStart = m_mappedAtStart;
        // An end with no stroke under way presses nothing.
        if (where == EStrokePoint::kStrokeEnd) return;
        // Where reads both start positions in relative mode, so they are set before this call.
        m_mouse.Begin(Where(mapping, point, xLines, yLines), button);
        m_inStroke = true;
        return;
    }
    if (where == EStrokePoint::kStrokeEnd) {
        m_mouse.End(Where(mapping, point, xLines, yLines));
        m_inStroke = false;
    } else {
        m_mouse.Move(Where(mapping, point, xLines, yLines));
    }
}

void CSystemCursor::Release() {
    m_mouse.Release();
    // The next point that is not an end then starts a new stroke with fresh start positions.
    m_inStroke = false;
}
