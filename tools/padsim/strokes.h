// Where padsim's pen samples come from: the built-in signature, generated
// shapes, or a CSV file of samples.
#pragma once

#include <string>
#include <vector>

#include "frame_encoder.h"

namespace padsim {

struct Point {
    double x;
    double y;
};
using Stroke = std::vector<Point>;  // control points in device units

// The device's Y grows downward: the pad's top edge has the smallest y.
// A handwritten signature ("Smith", underlined), centred on the pad.
std::vector<Stroke> BuiltinSignature();
// Generated shapes: "line", "square", "circle" (drawn counter-clockwise as
// seen on the pad), "zigzag". False for others.
bool Shape(const std::string& name, std::vector<Stroke>* strokes);

// The active area, in lines centred on 0, of the pad a protocol mode
// describes: mode 2's small pad, 1200 x 600, and the large one, 4075 x 2415,
// of every other mode (as the driver's device description says).
struct PadArea {
    double xLines;
    double yLines;
};
PadArea PadAreaOfMode(int mode);
// How much the drawings, made for the large pad, shrink to fill the same
// share of this one: 1 for the large pad.
double DrawingScale(const PadArea& area);
// Scales the drawings about the pad's centre by DrawingScale.
void FitToPad(std::vector<Stroke>* strokes, const PadArea& area);

struct PenMotion {
    double spacing = 20.0;         // device units between samples along a stroke
    std::uint32_t pressure = 100;  // peak pressure while writing
    int hoverSamples = 4;          // pen-up samples before, between and after strokes
};

// Samples along smooth curves through the control points: pressure rises at
// the start of a stroke, falls at its end; the pen hovers (pressure 0) while
// it moves from one stroke to the next.
std::vector<Sample> SampleStrokes(const std::vector<Stroke>& strokes, const PenMotion& motion);

// "x,y,pressure" per line; blank lines, '#' comments and a header line whose
// first field is not a number are skipped. False with a one-line reason.
bool ReadSampleCsv(const std::string& path, std::vector<Sample>* samples, std::string* error);
bool ParseSampleCsv(const std::string& text, std::vector<Sample>* samples, std::string* error);

}  // namespace padsim
