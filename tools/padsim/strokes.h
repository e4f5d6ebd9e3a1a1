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
