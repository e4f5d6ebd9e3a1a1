// Mouse mode: the strokes that no context takes drive the system pointer
// over a screen area, as pen input where the system offers synthetic pen
// input, else as mouse input (the tip the left button). The choice is made
// once, at Start; pen input that the system refuses later gives way to
// mouse input for good.
#pragma once

#include <cstdint>

#include "core/line.h"
#include "core/mouse_stroke.h"
#include "core/pen_input.h"
#include "core/point_source.h"
#include "platform/platform.h"

enum class EPointerPath : std::uint8_t {
    kNone,   // nothing to drive: no screen
    kMouse,  // mouse input
    kPen,    // synthetic pen input with pressure
};

// "pen input", "mouse input", "nothing": what it drives, as the log and the
// tools say it.
const char* PointerPathName(EPointerPath path);

class CMouseMode {
public:
    // The pad's surface lands on the rectangle (pixels); its lines give the
    // device range, the pressure maximum the pad's pressure range.
    CMouseMode(const platform::ScreenRect& rect, LONG xLines, LONG yLines,
               std::uint32_t padPressureMax);

    EPointerPath Start();
    EPointerPath Path() const { return m_path; }
    const platform::ScreenRect& Rect() const { return m_rect; }

    void OnPoint(const CLine& point, EStrokePoint where);
    // The stroke under way ended without its end point: the tip lifts.
    void Release();

private:
    void OnMousePoint(ScreenPoint at, EStrokePoint where);

    platform::ScreenRect m_rect;
    LONG m_xLines;
    LONG m_yLines;
    CPenInput m_pen;
    CMouseStroke m_mouse;
    EPointerPath m_path = EPointerPath::kNone;
    bool m_inStroke = false;
    ScreenPoint m_last{0, 0};
};
