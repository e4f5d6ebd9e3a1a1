#include "api/map_to_context.h"

#include <cstdint>

namespace {

// Differences of the context's fields wrap as 32-bit values.
std::int32_t Diff32(LONG a, LONG b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// ((v + rangeIn/2) * rangeOut) / rangeIn. The intermediates are signed 64-bit
// so that a value just outside the input range lands just outside the output
// range instead of wrapping to a wild coordinate; inside the range the result
// is the plain truncated quotient. |v + half| < 1.5 * 2^31 and |rangeOut| <=
// 2^31, so the product cannot overflow. A zero input range is not divided:
// the quotient is 0.
std::int64_t Scale(LONG v, std::int32_t rangeIn, std::int32_t rangeOut) {
    if (rangeIn == 0) return 0;
    const std::int64_t shifted = static_cast<std::int64_t>(v) + rangeIn / 2;
    return shifted * rangeOut / rangeIn;
}

LONG Wrap32(std::int64_t v) {
    return static_cast<LONG>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace

MappedPoint MapToContext(const LOGCONTEXTA& ctx, LONG x, LONG y) {
    const std::int64_t qx = Scale(x, Diff32(ctx.lcInExtX, ctx.lcInOrgX), Diff32(ctx.lcOutExtX, ctx.lcOutOrgX));
    const std::int64_t qy = Scale(y, Diff32(ctx.lcInExtY, ctx.lcInOrgY), Diff32(ctx.lcOutExtY, ctx.lcOutOrgY));
    return {Wrap32(qx), Wrap32(static_cast<std::int64_t>(ctx.lcOutExtY) - qy)};
}
