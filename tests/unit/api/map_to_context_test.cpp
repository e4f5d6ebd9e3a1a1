// Device coordinates into the output rectangle.
#include <gtest/gtest.h>

#include <climits>

#include "api/map_to_context.h"

namespace {

struct Extents {
    LONG inOrg, inExt, outOrg, outExt;
};

LOGCONTEXTA Context(Extents x, Extents y) {
    LOGCONTEXTA c{};
    c.lcInOrgX = x.inOrg;
    c.lcInExtX = x.inExt;
    c.lcOutOrgX = x.outOrg;
    c.lcOutExtX = x.outExt;
    c.lcInOrgY = y.inOrg;
    c.lcInExtY = y.inExt;
    c.lcOutOrgY = y.outOrg;
    c.lcOutExtY = y.outExt;
    return c;
}

constexpr Extents kX{0, 4075, 0, 1024};
constexpr Extents kY{0, 2415, 0, 768};

struct MapCase {
    const char* what;
    Extents x, y;
    LONG devX, devY;
    LONG pkX, pkY;
};

const MapCase kCases[] = {
    {"centre", kX, kY, 0, 0, 511, 385},
    {"smallest x, largest y inside", kX, kY, -2037, 1207, 0, 1},
    {"x near the top", kX, kY, 2037, -1207, 1023, 768},
    {"largest x inside", kX, kY, 2038, 1208, 1024, 0},
    {"output origin narrows the range but is not added", {0, 4075, 100, 1124}, {0, 2415, 100, 868}, 0, -1207, 511, 868},
    {"largest y onto the output origin", kX, {0, 2415, 100, 868}, 0, 1208, 511, 100},
    // Just outside the input range: a small overshoot, not an unsigned wrap.
    {"one below the range", kX, kY, -2038, -1208, 0, 768},
    {"pad's smallest value", kX, kY, -2047, -1300, -2, 797},
    {"pad's largest value", kX, kY, 2048, 2048, 1026, -267},
    {"small pad", {0, 1200, 0, 1200}, {0, 600, 0, 600}, -600, 300, 0, 0},
    // A zero input range is not divided: the quotient counts as 0.
    {"zero input range", {5, 5, 0, 1024}, {7, 7, 0, 768}, 100, 100, 0, 768},
    {"zero x range only", {0, 0, 0, 1024}, kY, -5, 0, 0, 385},
    // Extremes stay defined: 32-bit field differences, 64-bit products.
    {"extreme product wraps to 32 bits", {0, 1, 0, INT_MAX}, {0, 1, 0, 0}, INT_MAX, 0, 1, 0},
};

TEST(MapToContextTest, Cases) {
    for (const MapCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const MappedPoint m = MapToContext(Context(c.x, c.y), c.devX, c.devY);
        EXPECT_EQ(m.pkX, c.pkX);
        EXPECT_EQ(m.pkY, c.pkY);
    }
}

TEST(MapToContextTest, InsideTheRangeEqualsTheUnsignedQuotient) {
    // Where the shifted value is not negative, the mended arithmetic gives
    // exactly the truncated 32-bit unsigned quotient.
    const LOGCONTEXTA c = Context(kX, kY);
    for (LONG x = -2037; x <= 2038; ++x) {
        const std::uint32_t product = static_cast<std::uint32_t>(x + 2037) * 1024u;
        ASSERT_EQ(MapToContext(c, x, 0).pkX, static_cast<LONG>(product / 4075u)) << x;
    }
    for (LONG y = -1207; y <= 1208; ++y) {
        const std::uint32_t product = static_cast<std::uint32_t>(y + 1207) * 768u;
        ASSERT_EQ(MapToContext(c, 0, y).pkY, 768 - static_cast<LONG>(product / 2415u)) << y;
    }
}

}  // namespace
