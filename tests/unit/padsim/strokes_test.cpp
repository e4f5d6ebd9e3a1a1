/*
 * Checks where padsim's pen samples come from: the built-in signature and named shapes, which are
 * strokes sampled along a pen motion, and CSV text, which gives samples directly. Pen-up is a
 * sample of pressure 0, so strokes are told apart by pressure alone. Drawings are fitted to a
 * mode's pad before sampling, and the pad sizes must agree with the driver's own table.
 */
#include "strokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/protocol_modes.h"

namespace {

using namespace padsim;

TEST(PadsimStrokes, SignatureStaysOnThePadAndUnderTheSpeedGate) {
    PenMotion motion;
    std::vector<Sample> s = SampleStrokes(BuiltinSignature(), motion);
    // Fatal, since front() and back() below need a sample to look at.
    ASSERT_GT(s.size(), 500u);
    int strokes = 0;
    bool down = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // These are the limits of the frame encoder, which refuses a coordinate outside
        // -2047..2048; 127 is the highest pressure that short and plain long frames carry.
        EXPECT_GE(s[i].x, -2047);
        EXPECT_LE(s[i].x, 2048);
        EXPECT_GE(s[i].y, -2047);
        EXPECT_LE(s[i].y, 2048);
        EXPECT_LE(s[i].pressure, 127u);
        // A stroke counts once, at the change from no pressure to some.
        if (s[i].pressure && !down) ++strokes;
        down = s[i].pressure != 0;
        // Only steps with the pen down at both ends are held to the limit; hovering moves between
        // strokes may be longer.
        if (i > 0 && s[i].pressure && s[i - 1].pressure) {
            // Well below the decoder's speed gate of 250 units per frame.
            EXPECT_LT(std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y), 60.0) << i;
        }
    }
    EXPECT_EQ(strokes, 5);              // S, mith, the dot, the bar, the underline
    EXPECT_EQ(s.front().pressure, 0u);  // starts and ends hovering
    EXPECT_EQ(s.back().pressure, 0u);
}

// Every drawing lies inside the pad its mode describes (the device
// description's lines, centred on 0), so that a capture looks as on that
// pad; the large pad's drawings are as drawn.
TEST(PadsimStrokes, DrawingsLieInsideTheModesPad) {
    for (int mode : {0, 1, 2, 3, 5}) {
        const PadArea area = PadAreaOfMode(mode);
        const PadGeometry& g = ProtocolModeOf(mode).geometry;
        // Fatal, because the bounds below are worked out from this area and would prove nothing
        // about a wrong one.
        ASSERT_EQ(area.xLines, g.nXLines) << mode;
        ASSERT_EQ(area.yLines, g.nYLines) << mode;
        for (const char* shape : {"", "line", "square", "circle", "zigzag"}) {
            SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + " " + shape);
            std::vector<Stroke> strokes = BuiltinSignature();
            if (*shape) {
                ASSERT_TRUE(Shape(shape, &strokes));
            }
            const std::vector<Stroke> drawn = strokes;
            FitToPad(&strokes, area);
            // The farthest reach from the centre on either side, so the pad's edge is at half its
            // lines, and a reach of a tenth to both sides makes a fifth of the width.
            double maxX = 0, maxY = 0;
            for (const Stroke& st : strokes)
                for (const Point& p : st) {
                    maxX = std::max(maxX, std::fabs(p.x));
                    maxY = std::max(maxY, std::fabs(p.y));
                }
            EXPECT_LE(maxX, area.xLines / 2);
            EXPECT_LE(maxY, area.yLines / 2);
            // Not shrunk to a dot: at least a fifth of the pad's width.
            EXPECT_GE(maxX, area.xLines / 10);
            // In the other modes the fit must leave the first point's x exactly as drawn.
            if (mode != 2) {
                EXPECT_EQ(strokes.front().front().x, drawn.front().front().x);
            }
        }
    }
}

TEST(PadsimStrokes, Shapes) {
    for (const char* name : {"line", "square", "circle", "zigzag"}) {
        std::vector<Stroke> strokes;
        ASSERT_TRUE(Shape(name, &strokes)) << name;
        EXPECT_FALSE(SampleStrokes(strokes, PenMotion{}).empty());
    }
    std::vector<Stroke> strokes;
    EXPECT_FALSE(Shape("heart", &strokes));
}

TEST(PadsimStrokes, Csv) {
    std::vector<Sample> s;
    std::string error;
    // Header, comment and blank line give no sample; blanks around a number and a carriage return
    // do no harm.
    ASSERT_TRUE(ParseSampleCsv("x,y,pressure\n# comment\n1,2,3\n\n-2047, 2048 ,0\r\n", &s, &error))
        << error;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].x, -2047);
    EXPECT_EQ(s[1].y, 2048);
    EXPECT_EQ(s[1].pressure, 0u);

    struct Bad {
        const char* text;
        const char* part;
    };
    for (Bad b : {Bad{"1,2,3\n4,5\n", "line 2"}, Bad{"1,2,3\nx,y,z\n", "line 2"},
                  Bad{"1,2,-3\n", "negative"}, Bad{"1;2;3\n", "line 1"}}) {
        // A good parse before each bad one shows that the same vector and error string can be used
        // again after a failure.
        EXPECT_TRUE(ParseSampleCsv("1,2,3\n", &s, &error));
        EXPECT_FALSE(ParseSampleCsv(b.text, &s, &error)) << b.text;
        EXPECT_NE(error.find(b.part), std::string::npos) << error;
    }
    EXPECT_FALSE(ReadSampleCsv("/nonexistent/samples.csv", &s, &error));
}

}  // namespace
