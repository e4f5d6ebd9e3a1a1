// Which context a stroke goes to across processes: the driver's own routing
// (the topmost enabled context whose input area holds the pen-down point),
// with the contexts of the foreground window's process first.
#pragma once

#include <cstdint>
#include <vector>

#include "pad-service/pad_hub.h"
#include "wintab/wintab.h"

// The index of the chosen candidate, or -1 for none. The pad's lines turn
// the device point into the units of the input areas.
int RouteStroke(const std::vector<HubCandidate>& candidates, const CLine& penDown,
                std::uint32_t foregroundProcess, LONG xLines, LONG yLines);
