// The tools' stroke cutting and their SVG and CSV output.
#include <gtest/gtest.h>

#include <string>

#include "common/signature_writer.h"
#include "common/stroke_recorder.h"

namespace {

CapturePacket Pt(DWORD time, LONG x, LONG y, UINT pressure) {
    return {time, pressure ? 0xFFFFFFFFu : 0u, x, y, pressure};
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(StrokeRecorder, CutsAtPenUpPointsAndAtLeavingTheContext) {
    CStrokeRecorder r;
    r.OnProximity(0x00010001);
    r.AddPacket(Pt(1, 10, 10, 50));
    r.AddPacket(Pt(3, 20, 10, 60));
    EXPECT_TRUE(r.PenDown());
    r.AddPacket(Pt(5, 20, 10, 0));  // the driver's pen-up point
    EXPECT_FALSE(r.PenDown());
    r.OnProximity(0x00010000);  // leaving after a cut adds no empty stroke
    r.AddPacket(Pt(9, 30, 30, 40));
    r.OnProximity(0x00010000);  // leaving without a pen-up point still cuts
    r.AddPacket(Pt(11, 40, 40, 45));
    r.OnProximity(0x00010001);  // entering does not cut

    ASSERT_EQ(r.FinishedStrokes(), 2u);
    auto strokes = r.Strokes();  // the stroke in progress comes last
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_EQ(strokes[0].size(), 2u);
    EXPECT_EQ(strokes[1].size(), 1u);
    EXPECT_EQ(strokes[2].size(), 1u);
    EXPECT_EQ(r.Packets().size(), 5u);  // the CSV keeps the pen-up point
    EXPECT_EQ(r.MaxPressure(), 60u);
}

TEST(StrokeRecorder, AStrokeEndedWhereTheReadingStoppedIsNotJoinedToWhatComesNext) {
    CStrokeRecorder r;
    r.AddPacket(Pt(1, 10, 10, 50));
    r.AddPacket(Pt(3, 20, 10, 60));
    r.EndStroke();  // the context closed under the pen: no pen-up point came
    EXPECT_FALSE(r.PenDown());
    r.EndStroke();  // nothing under way: no empty stroke
    r.AddPacket(Pt(900, 800, 10, 55));
    r.AddPacket(Pt(902, 810, 10, 55));

    auto strokes = r.Strokes();
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].back().pkX, 20);
    EXPECT_EQ(strokes[1].front().pkX, 800);  // begins where the pen was, not at 20
    EXPECT_EQ(r.Packets().size(), 4u);
}

TEST(SignatureCsv, OneRowPerPacketWithUnsignedButtons) {
    std::string csv = SignatureCsv({Pt(1000, 5, -3, 64), Pt(1002, 5, -3, 0)});
    EXPECT_EQ(csv,
              "time,x,y,pressure,buttons\n"
              "1000,5,-3,64,4294967295\n"
              "1002,5,-3,0,0\n");
}

TEST(SignatureSvg, ViewBoxIsTheOutputRectangleAndWidthFollowsPressure) {
    CStrokeRecorder::Stroke light = {Pt(1, 0, 0, 10), Pt(2, 100, 50, 10)};
    CStrokeRecorder::Stroke heavy = {Pt(3, 0, 0, 100), Pt(4, 100, 50, 100), Pt(5, 200, 60, 100)};
    std::string svg = SignatureSvg({light, heavy}, {1200, 600}, 100);
    EXPECT_NE(svg.find("viewBox=\"0 0 1200 600\""), std::string::npos);
    EXPECT_EQ(Count(svg, "<g class=\"stroke\">"), 2u);
    EXPECT_EQ(Count(svg, "<line "), 3u);  // one segment per pair of points
    // Output Y runs downwards as in SVG: taken unchanged.
    EXPECT_NE(svg.find("x1=\"0\" y1=\"0\" x2=\"100\" y2=\"50\""), std::string::npos);
    // Widest line 1200/120 = 10 at full pressure, a quarter plus at 10%.
    EXPECT_NE(svg.find("stroke-width=\"10.0\""), std::string::npos);
    EXPECT_NE(svg.find("stroke-width=\"3.2\""), std::string::npos);
}

TEST(SignatureSvg, SinglePointStrokeStillShowsAndEmptyCaptureIsValid) {
    std::string dot = SignatureSvg({{Pt(1, 7, 8, 50)}}, {100, 50}, 0);
    EXPECT_NE(dot.find("x1=\"7\" y1=\"8\" x2=\"7\" y2=\"8\""), std::string::npos);
    std::string empty = SignatureSvg({}, {100, 50}, 0);
    EXPECT_NE(empty.find("</svg>"), std::string::npos);
    EXPECT_EQ(Count(empty, "<line "), 0u);
}

}  // namespace
