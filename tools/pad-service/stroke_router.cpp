#include "pad-service/stroke_router.h"

#include <optional>
#include <span>

#include "core/stroke_routing.h"

int RouteStroke(const std::vector<HubCandidate>& candidates, const CLine& penDown,
                std::uint32_t foregroundProcess, LONG xLines, LONG yLines) {
    std::vector<RouteCandidate> route(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const padwire::ContextRecord& r = candidates[i].record;
        route[i].overlap = static_cast<std::uint32_t>(i);  // they come top first
        route[i].enabled = r.enabled;
        route[i].processId = candidates[i].processId;
        route[i].inOrgX = r.inOrgX;
        route[i].inOrgY = r.inOrgY;
        route[i].inExtX = r.inExtX;
        route[i].inExtY = r.inExtY;
    }
    // The input areas are in the pad's own units: the device value plus
    // half the lines, as the driver routes within a process.
    const std::optional<std::uint32_t> foreground =
        foregroundProcess != 0 ? std::optional<std::uint32_t>(foregroundProcess) : std::nullopt;
    const std::optional<std::size_t> chosen =
        ChooseStrokeTarget(std::span<const RouteCandidate>(route), penDown.m_x + xLines / 2,
                           penDown.m_y + yLines / 2, foreground);
    return chosen ? static_cast<int>(*chosen) : -1;
}
