/*
 * Builds SVG text from strokes and CSV text from packets, each wholly in memory, and passes
 * finished text on to WriteWholeFile. Line widths come from pressure relative to a maximum, while
 * coordinates go into both formats unscaled; the SVG view box fits them to the picture.
 */
#include "common/signature_writer.h"

#include "common/whole_file.h"

#include <algorithm>
#include <cstdio>

namespace {

// The five values fill the format's conversions in order. All are doubles, so each conversion must
// be a floating-point one.
std::string Format(const char* format, double a, double b, double c, double d, double w) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d, w);
    return text;
}

}  // namespace

std::string SignatureSvg(const std::vector<CStrokeRecorder::Stroke>& strokes, OutputRect rect,
                         UINT maxPressure) {
    if (maxPressure == 0) {
        for (const auto& stroke : strokes) {
            for (const auto& p : stroke) {
                maxPressure = std::max(maxPressure, p.pkNormalPressure);
            }
        }
    }
    // Without strokes or without any pressure the divisor becomes 1, so width does not divide by
    // zero.
    if (maxPressure == 0) {
        maxPressure = 1;
    }
    // The widest line, at full pressure, is 1/120 of the larger side; the
    // lightest touch still draws a quarter of that.
    const double widest = std::max(rect.width, rect.height) / 120.0;
    // In a 2400 by 1200 rectangle widest is 20: zero pressure gives 5, half the maximum 12.5 and
    // the maximum 20. Pressure above the maximum is capped there.
    auto width = [&](UINT pressure) {
        double share = std::min(1.0, static_cast<double>(pressure) / maxPressure);
        return widest * (0.25 + 0.75 * share);
    };
    auto svgY = [](LONG y) { return static_cast<double>(y); };

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(rect.width) +
           " " + std::to_string(rect.height) + "\" width=\"" + std::to_string(rect.width) +
           "\" height=\"" + std::to_string(rect.height) + "\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg +=
        "<g fill=\"none\" stroke=\"#102a6b\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\">\n";
    for (const auto& stroke : strokes) {
        svg += "<g class=\"stroke\">\n";
        // A lone point has no neighbour to join. A line of zero length with round caps shows it as
        // a dot, and the loop below does nothing.
        if (stroke.size() == 1) {
            const auto& p = stroke.front();
            svg += Format(
                "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" "
                "stroke-width=\"%.1f\"/>\n",
                p.pkX, svgY(p.pkY), p.pkX, svgY(p.pkY), width(p.pkNormalPressure));
        }
        // A line element has one width, so each segment is its own element, drawn at the mean
        // pressure of its ends in whole units: 100 and 201 give 150.
        for (std::size_t i = 1; i < stroke.size(); ++i) {
            const auto& a = stroke[i - 1];
            const auto& b = stroke[i];
            svg += Format(
                "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" "
                "stroke-width=\"%.1f\"/>\n",
                a.pkX, svgY(a.pkY), b.pkX, svgY(b.pkY),
                width((a.pkNormalPressure + b.pkNormalPressure) / 2));
        }
        svg += "</g>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

std::string SignatureCsv(const std::vector<CapturePacket>& packets) {
    std::string csv = "time,x,y,pressure,buttons\n";
    char row[96];
    for (const auto& p : packets) {
        std::snprintf(row, sizeof row, "%lu,%ld,%ld,%lu,%lu\n",
                      static_cast<unsigned long>(p.pkTime), static_cast<long>(p.pkX),
                      static_cast<long>(p.pkY), static_cast<unsigned long>(p.pkNormalPressure),
                      static_cast<unsigned long>(p.pkButtons));
        csv += row;
    }
    return csv;
}

bool WriteFileText(const std::string& path, const std::string& text) {
    return WriteWholeFile(path, text, nullptr);
}
