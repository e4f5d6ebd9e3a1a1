/*
 * Turns pad coordinates, whose zero lies mid-surface, into screen positions. One path scales a
 * context's input area onto its system rectangle, another moves the cursor by a scaled distance,
 * and a third spreads the whole pad over a rectangle that FitPadAspect can first trim to the pad's
 * shape. Products are formed in 64 bits, and the functions share no state.
 */
#include "core/pointer_mapping.h"

#include <algorithm>

namespace {

// One axis of the input area onto origin .. origin + |extent|; a negative
// extent reverses the axis.
std::int64_t AlongArea(LONG v, LONG lines, LONG inOrg, LONG inExt, int origin, int extent) {
    if (inExt == 0) return origin;
    const std::int64_t size = extent < 0 ? -std::int64_t{extent} : extent;
    const std::int64_t scaled = ScaleAlongArea(v, lines, inOrg, inExt, size);
    // For origin 100 and extent -200, a scaled value of 150 gives 100 + 50 = 150.
    return origin + (extent < 0 ? size - scaled : scaled);
}

// The bounds are 2^30 either way, well inside int, so the cast can't overflow.
int Saturate(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -0x40000000, 0x40000000));
}

// 0x10000 stands for a factor of 1. Division truncates toward zero, so at 0x8000 deltas of 3 and
// -3 give 1 and -1; a right shift would give -2 for the latter.
std::int64_t ScaleBy(std::int64_t delta, FIX32 sens) {
    return delta * static_cast<std::int64_t>(sens) / 0x10000;
}

// One axis of the pad's whole surface onto pixels origin .. origin + size - 1.
int AlongPad(LONG v, LONG lines, int origin, int size) {
    if (lines <= 0 || size <= 0) return origin;
    // Holding at lines - 1 keeps the result inside the rectangle: with 1000 lines and size 200,
    // the last line gives 999 * 200 / 1000 = 199.
    const std::int64_t along = std::clamp<std::int64_t>(static_cast<std::int64_t>(v) + lines / 2, 0,
                                                        static_cast<std::int64_t>(lines) - 1);
    return origin + static_cast<int>(along * size / lines);
}

}  // namespace

std::int64_t ScaleAlongArea(LONG v, LONG lines, LONG inOrg, LONG inExt, std::int64_t size) {
    if (inExt == 0) return 0;
    // Outside the input area is the area's edge; holding it first also keeps
    // the product below 2^62.
    const std::int64_t along =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(v) + lines / 2 - inOrg,
                                 std::min<LONG>(0, inExt), std::max<LONG>(0, inExt));
    // With 1000 lines, inOrg 0, inExt 1000 and size 200, v = 0 gives 100 and v = 500 gives 200, so
    // the far edge yields size itself. A negative inExt makes along negative too; the signs cancel
    // and the axis runs backwards.
    return along * size / inExt;
}

// Both the rectangle and the sensitivities are copied whatever the mode; the mapping functions
// don't look at relative, so the caller must choose between them.
SystemMapping SystemMappingOf(const LOGCONTEXTA& record) {
    SystemMapping m;
    m.inOrgX = record.lcInOrgX;
    m.inOrgY = record.lcInOrgY;
    m.inExtX = record.lcInExtX;
    m.inExtY = record.lcInExtY;
    m.relative = record.lcSysMode != 0;
    m.sysOrgX = record.lcSysOrgX;
    m.sysOrgY = record.lcSysOrgY;
    m.sysExtX = record.lcSysExtX;
    m.sysExtY = record.lcSysExtY;
    m.sysSensX = record.lcSysSensX;
    m.sysSensY = record.lcSysSensY;
    return m;
}

ScreenPoint MapToSystemRect(const SystemMapping& m, LONG x, LONG y, LONG xLines, LONG yLines) {
    return {Saturate(AlongArea(x, xLines, m.inOrgX, m.inExtX, m.sysOrgX, m.sysExtX)),
            Saturate(AlongArea(y, yLines, m.inOrgY, m.inExtY, m.sysOrgY, m.sysExtY))};
}

// Scales the whole distance at once, so a caller that keeps one start loses no fractions step by
// step: at 0x8000 a move of 3 gives 1, while three moves of 1 would give 0.
ScreenPoint MoveRelative(const SystemMapping& m, ScreenPoint cursorAtStart, ScreenPoint from,
                         ScreenPoint to) {
    return {Saturate(cursorAtStart.x + ScaleBy(std::int64_t{to.x} - from.x, m.sysSensX)),
            Saturate(cursorAtStart.y + ScaleBy(std::int64_t{to.y} - from.y, m.sysSensY))};
}

platform::ScreenRect FitPadAspect(const platform::ScreenRect& area, LONG xLines, LONG yLines) {
    if (xLines <= 0 || yLines <= 0 || area.width <= 0 || area.height <= 0) return area;
    // Width-bound when the area is wider than the pad, height-bound else.
    const std::int64_t heightForWidth = std::int64_t{area.width} * yLines / xLines;
    // Full width is kept when the height it calls for fits. A 4000 by 3000 pad in a 1000 by 1000
    // area gives height 750, moved down 125; in 1920 by 1080 it would need 1440, so the width
    // becomes 1440, moved right 240.
    if (heightForWidth <= area.height) {
        const int h = static_cast<int>(heightForWidth);
        return {area.x, area.y + (area.height - h) / 2, area.width, h};
    }
    const int w = static_cast<int>(std::int64_t{area.height} * xLines / yLines);
    return {area.x + (area.width - w) / 2, area.y, w, area.height};
}

ScreenPoint MapPadToRect(const platform::ScreenRect& rect, LONG x, LONG y, LONG xLines,
                         LONG yLines) {
    return {AlongPad(x, xLines, rect.x, rect.width), AlongPad(y, yLines, rect.y, rect.height)};
}
