#include "pad-service/stroke_router.h"

int RouteStroke(const std::vector<HubCandidate>& candidates, const CLine&,
                std::uint32_t foregroundProcess) {
    int topmost = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].record.enabled) continue;
        if (foregroundProcess != 0 && candidates[i].processId == foregroundProcess)
            return static_cast<int>(i);
        if (topmost < 0) topmost = static_cast<int>(i);
    }
    return topmost;
}
