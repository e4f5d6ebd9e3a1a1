#include "api/map_to_context.h"

#include <algorithm>
#include <cstdint>

#include "core/pointer_mapping.h"

namespace {

// Differences of the context's fields wrap as 32-bit values.
std::int32_t Diff32(LONG a, LONG b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int64_t Magnitude(LONG v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

// ((v + rangeIn/2) * rangeOut) / rangeIn. The intermediates are signed 64-bit
// so that a value just outside the input range lands just outside the output
// range instead of wrapping to a wild coordinate; inside the range the result
// is the plain truncated quotient. |v + half| < 1.5 * 2^31 and |rangeOut| <=
// 2^31, so the product cannot overflow. A zero input range (an input origin
// equal to a non-zero extent) is not divided: the quotient is 0.
std::int64_t Scale(LONG v, std::int32_t rangeIn, std::int32_t rangeOut) {
    if (rangeIn == 0) return 0;
    const std::int64_t shifted = static_cast<std::int64_t>(v) + rangeIn / 2;
    return shifted * rangeOut / rangeIn;
}

LONG Wrap32(std::int64_t v) {
    return static_cast<LONG>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// One classic axis, before the Y inversion: 0 .. rangeOut for the input
// range. A negative extent is mapped as its magnitude and then mirrored,
// so that it stays within 0 .. |extent| (the literal arithmetic gave
// -|extent| .. 0, off every screen). An input extent of 0 is the whole axis,
// as routing reads it: a context opened from an answer of 0 (a zeroed
// record) gets ink where the pen is, not every point at the origin.
struct ClassicAxis {
    std::int64_t q;       // the scaled value
    std::int64_t extent;  // |lcOutExt|
    bool mirrored;
};
ClassicAxis ScaleClassic(LONG v, LONG lines, LONG inOrg, LONG inExt, LONG outOrg, LONG outExt) {
    const std::int64_t extent = Magnitude(outExt);
    const std::int32_t rangeOut = Diff32(outExt < 0 ? Wrap32(extent) : outExt, outOrg);
    const std::int32_t rangeIn = inExt == 0 ? lines : Diff32(inExt, inOrg);
    return {Scale(v, rangeIn, rangeOut), extent, outExt < 0};
}

// One standard axis: 0 .. |extent| (clamped) for the input area; an extent
// of 0 is the whole axis, as for routing.
std::int64_t ScaleStandard(LONG v, LONG lines, LONG inOrg, LONG inExt, LONG outExt) {
    if (inExt == 0) {
        inOrg = 0;
        inExt = lines;
    }
    return ScaleAlongArea(v, lines, inOrg, inExt, Magnitude(outExt));
}

}  // namespace

MappedPoint MapToContext(const LOGCONTEXTA& ctx, LONG x, LONG y, LONG xLines, LONG yLines) {
    const ClassicAxis ax =
        ScaleClassic(x, xLines, ctx.lcInOrgX, ctx.lcInExtX, ctx.lcOutOrgX, ctx.lcOutExtX);
    const ClassicAxis ay =
        ScaleClassic(y, yLines, ctx.lcInOrgY, ctx.lcInExtY, ctx.lcOutOrgY, ctx.lcOutExtY);
    const std::int64_t px = ax.mirrored ? ax.extent - ax.q : ax.q;
    const std::int64_t py = ay.mirrored ? ay.q : static_cast<std::int64_t>(ctx.lcOutExtY) - ay.q;
    return {Wrap32(px), Wrap32(py)};
}

MappedPoint MapToOutputRect(const LOGCONTEXTA& ctx, LONG x, LONG y, LONG xLines, LONG yLines) {
    const std::int64_t sx = ScaleStandard(x, xLines, ctx.lcInOrgX, ctx.lcInExtX, ctx.lcOutExtX);
    const std::int64_t sy = ScaleStandard(y, yLines, ctx.lcInOrgY, ctx.lcInExtY, ctx.lcOutExtY);
    const std::int64_t px = ctx.lcOutExtX < 0 ? Magnitude(ctx.lcOutExtX) - sx : sx;
    const std::int64_t py = ctx.lcOutExtY < 0 ? sy : Magnitude(ctx.lcOutExtY) - sy;
    return {Wrap32(ctx.lcOutOrgX + px), Wrap32(ctx.lcOutOrgY + py)};
}
