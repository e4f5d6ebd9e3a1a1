/*
 * Turns the points of a stroke into pen frames or mouse events at their place on the screen
 * rectangle. Start picks the path and must come first, since until then OnPoint drops every point.
 * m_inStroke and m_last carry the stroke from point to point, so that Release can lift the tip
 * where it last was.
 */
#include "core/mouse_mode.h"

const char* PointerPathName(EPointerPath path) {
    switch (path) {
        case EPointerPath::kPen: return "pen input";
        case EPointerPath::kMouse: return "mouse input";
        case EPointerPath::kNone: break;
    }
    return "nothing (no screen)";
}

CMouseMode::CMouseMode(const platform::ScreenRect& rect, LONG xLines, LONG yLines,
                       std::uint32_t padPressureMax)
    : m_rect(rect), m_xLines(xLines), m_yLines(yLines), m_pen(padPressureMax) {}

EPointerPath CMouseMode::Start() {
    if (m_rect.width <= 0 || m_rect.height <= 0)
        m_path = EPointerPath::kNone;
    else
        m_path = m_pen.Open() ? EPointerPath::kPen : EPointerPath::kMouse;
    return m_path;
}

void CMouseMode::OnPoint(const CLine& point, EStrokePoint where) {
    if (m_path == EPointerPath::kNone) return;
    const ScreenPoint at = MapPadToRect(m_rect, point.m_x, point.m_y, m_xLines, m_yLines);
    // A stroke picked up halfway (the reading resumed under the pen) starts
    // where it is picked up.
    const EStrokePoint as =
        m_inStroke || where == EStrokePoint::kStrokeEnd ? where : EStrokePoint::kStrokeStart;
    // An end with no stroke under way, as after Release, has nothing to lift.
    if (!m_inStroke && where == EStrokePoint::kStrokeEnd) return;
    m_inStroke = as != EStrokePoint::kStrokeEnd;
    m_last = at;
    if (m_path == EPointerPath::kPen) {
        if (m_pen.Inject(at, point.m_width, as)) return;
        // Refused: mouse input from here on; the stroke goes on as a drag.
        m_path = EPointerPath::kMouse;
        if (as == EStrokePoint::kStrokeEnd) return;
        // No mouse button is down yet, so even a refused move has to begin the drag with a press.
        OnMousePoint(at, EStrokePoint::kStrokeStart);
        return;
    }
    OnMousePoint(at, as);
}

void CMouseMode::OnMousePoint(ScreenPoint at, EStrokePoint where) {
    switch (where) {
        case EStrokePoint::kStrokeStart: m_mouse.Begin(at, EPointerButton::kLeft); return;
        case EStrokePoint::kStrokeMove: m_mouse.Move(at); return;
        case EStrokePoint::kStrokeEnd: m_mouse.End(at); return;
    }
}

void CMouseMode::Release() {
    if (!m_inStroke) return;
    m_inStroke = false;
    if (m_path == EPointerPath::kPen) {
        // When the lift is refused only the path changes: the mouse pressed nothing in this
        // stroke.
        if (!m_pen.Inject(m_last, 0, EStrokePoint::kStrokeEnd)) m_path = EPointerPath::kMouse;
        return;
    }
    m_mouse.Release();
}
