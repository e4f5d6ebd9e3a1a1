// The choice of the context that gets a stroke, as a table of cases.
#include "core/stroke_routing.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The Y extent defaults to 0, which takes the whole axis, so cases that concern X alone can leave
// Y out.
RouteCandidate Area(std::uint32_t overlap, bool enabled, std::uint32_t pid, LONG orgX, LONG extX,
                    LONG orgY = 0, LONG extY = 0) {
    RouteCandidate c;
    c.overlap = overlap;
    c.enabled = enabled;
    c.processId = pid;
    c.inOrgX = orgX;
    c.inExtX = extX;
    c.inOrgY = orgY;
    c.inExtY = extY;
    return c;
}

TEST(StrokeRouting, ChoosesAsTheCasesSay) {
    const struct {
        const char* name;
        std::vector<RouteCandidate> candidates;
        LONG x, y;
        // The process whose contexts are tried first, if there is one. Process 2 wins with overlap
        // 5 against overlap 0 of process 1, but at x 80 its area 0..50 misses the point and the
        // other context gets it.
        std::optional<std::uint32_t> foreground;
        // An index into candidates, or empty when none fits. The lowest overlap is the topmost:
        // overlaps 1 and 0 give index 1.
        std::optional<std::size_t> expected;
    } cases[] = {
        {"none", {}, 10, 10, std::nullopt, std::nullopt},
        {"the top one",
         {Area(1, true, 1, 0, 100), Area(0, true, 1, 0, 100)},
         10,
         10,
         std::nullopt,
         1},
        {"disabled ones are passed over",
         {Area(0, false, 1, 0, 100), Area(1, true, 1, 0, 100)},
         10,
         10,
         std::nullopt,
         1},
        {"outside the top one's area",
         {Area(0, true, 1, 0, 50), Area(1, true, 1, 0, 100)},
         60,
         10,
         std::nullopt,
         1},
        {"edges belong to the area", {Area(0, true, 1, 10, 40)}, 50, 0, std::nullopt, 0},
        {"just past the edge", {Area(0, true, 1, 10, 40)}, 51, 0, std::nullopt, std::nullopt},
        {"a negative extent reaches back", {Area(0, true, 1, 100, -50)}, 60, 0, std::nullopt, 0},
        {"no area on Y takes the whole axis",
         {Area(0, true, 1, 0, 100)},
         10,
         99999,
         std::nullopt,
         0},
        {"outside on Y", {Area(0, true, 1, 0, 100, 0, 100)}, 10, 101, std::nullopt, std::nullopt},
        {"the foreground process first",
         {Area(0, true, 1, 0, 100), Area(5, true, 2, 0, 100)},
         10,
         10,
         2u,
         1},
        {"then the rest by order",
         {Area(0, true, 1, 0, 100), Area(5, true, 2, 0, 50)},
         80,
         10,
         2u,
         0},
        {"ties go to the earlier",
         {Area(3, true, 1, 0, 100), Area(3, true, 1, 0, 100)},
         10,
         10,
         std::nullopt,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ends of an area count as inside. Origin 10 with extent 40 holds 10 to 50, so 50
        // hits and 51 misses; origin 100 with extent -50 holds 50 to 100, so 60 hits.
        EXPECT_EQ(ChooseStrokeTarget(c.candidates, c.x, c.y, c.foreground), c.expected);
    }
}

}  // namespace
