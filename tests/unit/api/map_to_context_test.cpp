// Device coordinates into the output rectangle.
#include <gtest/gtest.h>

#include <climits>

#include "api/map_to_context.h"

namespace {

// One axis of a context, filled by position. The two mappings read the extents differently:
// MapToContext takes an extent as the far edge, so output {100, 1124} is a range of 1024, while
// MapToOutputRect takes it as a length from the origin, so {100, 1280} ends at 1380.
struct Extents {
    LONG inOrg, inExt, outOrg, outExt;
};

// Both axes have the same type, so swapped arguments would still compile; x comes first. The
// fields not set here stay zero through the empty braces.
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

// The odd extent halves to 2037, so device x from -2037 to 2038 shifts to 0 .. 4075: one more step
// right of the centre than left of it.
constexpr Extents kX{0, 4075, 0, 1024};
// Likewise 2415 halves to 1207, and device y from -1207 to 1208 shifts to 0 .. 2415.
constexpr Extents kY{0, 2415, 0, 768};

// Rows are filled by position: input and output extents, the device point, then the expected
// packet point.
struct MapCase {
    const char* what;
    Extents x, y;
    LONG devX, devY;
    LONG pkX, pkY;
};

// Expected values come from shifting by half the input range, multiplying by the output range and
// dividing with truncation toward zero. For the centre, x is 2037 * 1024 / 4075 = 511, and y
// counts down from the output extent: 768 - 1207 * 768 / 2415 = 768 - 383 = 385. Nothing is
// clamped: x = -2047 gives -10 * 1024 / 4075 = -2. In the extreme row INT_MAX squared is 2^62 -
// 2^32 + 1, whose low 32 bits are 1.
const MapCase kCases[] = {
    {"centre", kX, kY, 0, 0, 511, 385},
    {"smallest x, largest y inside", kX, kY, -2037, 1207, 0, 1},
    {"x near the top", kX, kY, 2037, -1207, 1023, 768},
    {"largest x inside", kX, kY, 2038, 1208, 1024, 0},
    {"output origin narrows the range but is not added",
     {0, 4075, 100, 1124},
     {0, 2415, 100, 868},
     0,
     -1207,
     511,
     868},
    {"largest y onto the output origin", kX, {0, 2415, 100, 868}, 0, 1208, 511, 100},
    // Just outside the input range: a small overshoot, not an unsigned wrap.
    {"one below the range", kX, kY, -2038, -1208, 0, 768},
    {"pad's smallest value", kX, kY, -2047, -1300, -2, 797},
    {"pad's largest value", kX, kY, 2048, 2048, 1026, -267},
    {"small pad", {0, 1200, 0, 1200}, {0, 600, 0, 600}, -600, 300, 0, 0},
    // An input origin equal to its extent is an empty range: not divided,
    // the quotient counts as 0.
    {"empty input range", {5, 5, 0, 1024}, {7, 7, 0, 768}, 100, 100, 0, 768},
    // An input extent of 0 is the pad's whole axis (4075 x 2415 lines), as
    // the default context's extents would give, whatever the origin.
    {"zero x extent: the whole axis", {0, 0, 0, 1024}, kY, -5, 0, 510, 385},
    {"zero extents: the centre", {0, 0, 0, 1024}, {0, 0, 0, 768}, 0, 0, 511, 385},
    {"zero extents: the far corner", {0, 0, 0, 1024}, {0, 0, 0, 768}, 2038, 1208, 1024, 0},
    {"zero extents, an origin besides", {300, 0, 0, 1024}, {200, 0, 0, 768}, -2037, -1207, 0, 768},
    {"zero extents, screen orientation", {0, 0, 0, 1280}, {0, 0, 0, -1024}, -2037, -1207, 0, 0},
    // Extremes stay defined: 32-bit field differences, 64-bit products.
    {"extreme product wraps to 32 bits", {0, 1, 0, INT_MAX}, {0, 1, 0, 0}, INT_MAX, 0, 1, 0},
    // A negative output extent mirrors its axis within 0 .. |extent|, never
    // -|extent| .. 0: the values stay those of a screen's Y-down.
    {"negative y: the pad's top edge at 0",
     {0, 4075, 0, 1280},
     {0, 2415, 0, -1024},
     0,
     -1207,
     639,
     0},
    {"negative y: the centre", {0, 4075, 0, 1280}, {0, 2415, 0, -1024}, 0, 0, 639, 511},
    {"negative y: the bottom edge at |extent|",
     {0, 4075, 0, 1280},
     {0, 2415, 0, -1024},
     0,
     1208,
     639,
     1024},
    {"positive y: top", {0, 4075, 0, 1280}, {0, 2415, 0, 1024}, 0, -1207, 639, 1024},
    {"positive y: centre", {0, 4075, 0, 1280}, {0, 2415, 0, 1024}, 0, 0, 639, 513},
    {"positive y: bottom", {0, 4075, 0, 1280}, {0, 2415, 0, 1024}, 0, 1208, 639, 0},
    {"negative x: left edge at |extent|",
     {0, 4075, 0, -1280},
     {0, 2415, 0, 1024},
     -2037,
     0,
     1280,
     513},
    {"negative x: centre", {0, 4075, 0, -1280}, {0, 2415, 0, 1024}, 0, 0, 641, 513},
    {"negative x: right edge at 0", {0, 4075, 0, -1280}, {0, 2415, 0, 1024}, 2038, 0, 0, 513},
};

TEST(MapToContextTest, Cases) {
    for (const MapCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // The pad size is the same for every row, yet the small pad row still shifts by half its
        // own extent, 600. The size passed here counts where an input extent is 0.
        const MappedPoint m = MapToContext(Context(c.x, c.y), c.devX, c.devY, 4075, 2415);
        EXPECT_EQ(m.pkX, c.pkX);
        EXPECT_EQ(m.pkY, c.pkY);
    }
}

TEST(MapToContextTest, InsideTheRangeEqualsTheUnsignedQuotient) {
    // Where the shifted value is not negative, the signed 64-bit arithmetic
    // gives exactly the truncated 32-bit unsigned quotient.
    const LOGCONTEXTA c = Context(kX, kY);
    // These bounds shift to 0 .. 4075, so the cast to unsigned never sees a negative value, and
    // the largest product, 4075 * 1024 = 4172800, fits 32 bits.
    for (LONG x = -2037; x <= 2038; ++x) {
        const std::uint32_t product = static_cast<std::uint32_t>(x + 2037) * 1024u;
        ASSERT_EQ(MapToContext(c, x, 0, 4075, 2415).pkX, static_cast<LONG>(product / 4075u)) << x;
    }
    for (LONG y = -1207; y <= 1208; ++y) {
        const std::uint32_t product = static_cast<std::uint32_t>(y + 1207) * 768u;
        // The quotient is truncated before it is subtracted from 768. Dividing the difference
        // instead would round the other way: the centre would give 384, not 385.
        ASSERT_EQ(MapToContext(c, 0, y, 4075, 2415).pkY, 768 - static_cast<LONG>(product / 2415u))
            << y;
    }
}

}  // namespace

namespace {

// Same layout as MapCase, but the expected values include the output origin. At the centre x is
// 100 + 2037 * 1280 / 4075 = 739. With a negative y extent y is 50 + 511 = 561; with a positive
// one it counts from the far edge, 50 + 1024 - 511 = 563 for the same point.
struct StandardCase {
    const char* what;
    Extents x, y;
    LONG devX, devY;
    LONG pkX, pkY;
};

// Output origin (100, 50); the pad's 4075 x 2415 lines.
const StandardCase kStandardCases[] = {
    {"screen: top left", {0, 4075, 100, 1280}, {0, 2415, 50, -1024}, -2037, -1207, 100, 50},
    {"screen: centre", {0, 4075, 100, 1280}, {0, 2415, 50, -1024}, 0, 0, 739, 561},
    {"screen: bottom right", {0, 4075, 100, 1280}, {0, 2415, 50, -1024}, 2038, 1208, 1380, 1074},
    {"Y up: top at the largest y", {0, 4075, 100, 1280}, {0, 2415, 50, 1024}, 0, -1207, 739, 1074},
    {"Y up: bottom on the origin", {0, 4075, 100, 1280}, {0, 2415, 50, 1024}, 0, 1208, 739, 50},
    {"negative x reverses x", {0, 4075, 100, -1280}, {0, 2415, 50, 1024}, -2037, 0, 1380, 563},
    {"negative x: right edge on the origin",
     {0, 4075, 100, -1280},
     {0, 2415, 50, 1024},
     2038,
     0,
     100,
     563},
    {"outside the pad's area: clamped",
     {0, 4075, 100, 1280},
     {0, 2415, 50, -1024},
     -2047,
     2048,
     100,
     1074},
    {"beyond the far edges: clamped",
     {0, 4075, 100, 1280},
     {0, 2415, 50, -1024},
     2048,
     -2047,
     1380,
     50},
    {"an input area of part of the pad",
     {1000, 2000, 0, 2000},
     {0, 2415, 0, 2415},
     -1037,
     0,
     0,
     1208},
    {"its far edge", {1000, 2000, 0, 2000}, {0, 2415, 0, 2415}, 963, 0, 2000, 1208},
    {"output = input (the default context)",
     {0, 4075, 0, 4075},
     {0, 2415, 0, 2415},
     -1000,
     500,
     1037,
     708},
    // An input extent of 0 is the whole axis, whatever the origin.
    {"zero input area: the top left", {0, 0, 10, 100}, {0, 0, 20, -100}, -2037, -1207, 10, 20},
    {"zero input area: the centre", {0, 0, 10, 100}, {0, 0, 20, -100}, 0, 0, 59, 69},
    {"zero input area: the bottom right", {9, 0, 10, 100}, {9, 0, 20, -100}, 2038, 1208, 110, 120},
    {"zero x extent only", {0, 0, 10, 100}, {0, 2415, 20, 100}, -2037, 1208, 10, 20},
};

TEST(MapToOutputRectTest, Cases) {
    for (const StandardCase& c : kStandardCases) {
        SCOPED_TRACE(c.what);
        // The shift here is half the pad, not half the input area, and the input origin is then
        // subtracted: with input {1000, 2000}, device x -1037 becomes 1000 and lands on 0, and 963
        // becomes 3000 and lands on 2000.
        const MappedPoint m = MapToOutputRect(Context(c.x, c.y), c.devX, c.devY, 4075, 2415);
        EXPECT_EQ(m.pkX, c.pkX);
        EXPECT_EQ(m.pkY, c.pkY);
    }
}

TEST(MapToOutputRectTest, EveryPointOfThePadLandsInsideTheRectangle) {
    // A negative origin and a negative y extent together: the rectangle still runs upward from its
    // origin, x from -300 to -300 + 640 = 340 and y from 40 to 40 + 480 = 520.
    const LOGCONTEXTA c = Context({0, 1200, -300, 640}, {0, 600, 40, -480});
    // The pad reaches 600 and 300 from its centre, so both loops overshoot it by 100 on each side
    // and the bounds below hold only if such points are clamped.
    for (LONG x = -700; x <= 700; x += 7) {
        for (LONG y = -400; y <= 400; y += 5) {
            const MappedPoint m = MapToOutputRect(c, x, y, 1200, 600);
            ASSERT_GE(m.pkX, -300);
            ASSERT_LE(m.pkX, 340);
            ASSERT_GE(m.pkY, 40);
            ASSERT_LE(m.pkY, 520);
        }
    }
}

}  // namespace
