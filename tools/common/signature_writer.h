// Writes a capture as SVG (one path of round-capped segments per stroke,
// width from pressure, the context's output rectangle as the view box) and
// as CSV (time,x,y,pressure,buttons, one row per packet).
#pragma once

#include <string>
#include <vector>

#include "common/stroke_recorder.h"

struct OutputRect {
    LONG width;
    LONG height;
};

// The capture context asks for screen orientation (a negative lcOutExtY):
// the pad's top edge is output Y 0, so output Y grows downwards as SVG's
// does and the points go in unchanged.
// maxPressure scales the stroke width; 0 means "from the data".
std::string SignatureSvg(const std::vector<CStrokeRecorder::Stroke>& strokes, OutputRect rect,
                         UINT maxPressure);
std::string SignatureCsv(const std::vector<CapturePacket>& packets);

// Writes the text as the whole file (a failed write leaves the old file as it
// was); false when it cannot be written whole. WriteWholeFile gives the reason.
bool WriteFileText(const std::string& path, const std::string& text);
