// Which context a stroke goes to, decided once, at its first point: pure,
// so that the driver in a process and the pad service across processes
// choose alike. The stroke goes, whole, to the topmost enabled context
// whose input area holds the pen-down point; the contexts of the
// foreground process, when one is named, come before all others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "wintab/wintab.h"

struct RouteCandidate {
    // Place in the overlap order: 0 is the top; lower goes first.
    std::uint32_t overlap = 0;
    bool enabled = false;
    std::uint32_t processId = 0;
    // The input area in the pad's own units (0 .. lines on each axis), as
    // lcInOrg and lcInExt give it; an extent may be negative. An axis whose
    // extent is 0 names no area: the whole axis is the context's.
    LONG inOrgX = 0;
    LONG inOrgY = 0;
    LONG inExtX = 0;
    LONG inExtY = 0;
};

// Whether the area holds the point (pad units; edges included).
bool InputAreaHolds(const RouteCandidate& candidate, LONG padX, LONG padY);

// The index of the candidate that gets a stroke starting at the point, or
// none. Ties in the overlap order go to the earlier candidate.
std::optional<std::size_t> ChooseStrokeTarget(std::span<const RouteCandidate> candidates, LONG padX,
                                              LONG padY,
                                              std::optional<std::uint32_t> foregroundProcess);
