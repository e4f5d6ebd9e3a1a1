/*
 * Picks the context for a stroke in a single scan that remembers the index of the best candidate
 * so far. Disabled candidates and those whose area misses the point drop out; the rest compare by
 * process first, overlap second. The result is empty when no candidate is left.
 */
#include "core/stroke_routing.h"

#include <algorithm>

namespace {

// A negative extent runs back from the origin: org 100 with ext -40 holds 60 to 100. The 64-bit
// difference cannot overflow for distant LONG values.
bool AxisHolds(LONG v, LONG org, LONG ext) {
    if (ext == 0) return true;
    const std::int64_t along = static_cast<std::int64_t>(v) - org;
    return along >= std::min<std::int64_t>(0, ext) && along <= std::max<std::int64_t>(0, ext);
}

}  // namespace

bool InputAreaHolds(const RouteCandidate& c, LONG padX, LONG padY) {
    return AxisHolds(padX, c.inOrgX, c.inExtX) && AxisHolds(padY, c.inOrgY, c.inExtY);
}

std::optional<std::size_t> ChooseStrokeTarget(std::span<const RouteCandidate> candidates, LONG padX,
                                              LONG padY,
                                              std::optional<std::uint32_t> foregroundProcess) {
    std::optional<std::size_t> best;
    auto rank = [&](const RouteCandidate& c) {
        // The foreground process's contexts first, then the overlap order.
        const bool background = foregroundProcess && c.processId != *foregroundProcess;
        return std::pair<bool, std::uint32_t>(background, c.overlap);
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const RouteCandidate& c = candidates[i];
        if (!c.enabled || !InputAreaHolds(c, padX, padY)) continue;
        if (!best || rank(c) < rank(candidates[*best])) best = i;
    }
    return best;
}
