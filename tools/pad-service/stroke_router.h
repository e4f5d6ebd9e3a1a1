// Which context a stroke goes to across processes: among the enabled
// contexts, those of the foreground window's process first, then the
// overlap order of them all (the candidates come top first). Within one
// process this is the choice its own context table makes (the topmost
// enabled context), so a stroke lands where the process would have put it.
#pragma once

#include <cstdint>
#include <vector>

#include "pad-service/pad_hub.h"

// The index of the chosen candidate, or -1 when none is enabled.
int RouteStroke(const std::vector<HubCandidate>& candidates, const CLine& penDown,
                std::uint32_t foregroundProcess);
