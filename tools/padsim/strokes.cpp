#include "strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace padsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Catmull-Rom point between p1 and p2 at t in [0, 1].
Point CatmullRom(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t) {
    const double t2 = t * t, t3 = t2 * t;
    // At t = 0 this comes to b and at t = 1 to c, so the curve passes through the control points
    // themselves; a and d only set the slope there.
    auto blend = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                      (-a + 3 * b - 3 * c + d) * t3);
    };
    return {blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)};
}

// A dense polyline through the control points.
std::vector<Point> Curve(const Stroke& s) {
    std::vector<Point> out;
    if (s.size() < 2) {
        if (!s.empty()) out.push_back(s[0]);
        return out;
    }
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const Point& p0 = s[i == 0 ? 0 : i - 1];
        const Point& p3 = s[i + 2 < s.size() ? i + 2 : s.size() - 1];
        // k stops at 31, since t = 1 is the next segment's t = 0. The last control point is added
        // after the loop, so 3 control points give 2 * 32 + 1 = 65 points.
        for (int k = 0; k < 32; ++k) out.push_back(CatmullRom(p0, s[i], s[i + 1], p3, k / 32.0));
    }
    out.push_back(s.back());
    return out;
}

// Points every `spacing` units along a polyline (at least both ends).
std::vector<Point> Resample(const std::vector<Point>& line, double spacing) {
    std::vector<Point> out;
    if (line.empty()) return out;
    out.push_back(line[0]);
    // The length walked since the last point put out, so that spacing runs on across the joints.
    // With spacing 20 and segments of 15 and 30, the first gives no point and carry 15; the second
    // gives points at 5 and 25 and leaves carry 5.
    double carry = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y;
        const double len = std::hypot(dx, dy);
        double pos = spacing - carry;
        while (pos <= len) {
            out.push_back({line[i - 1].x + dx * pos / len, line[i - 1].y + dy * pos / len});
            pos += spacing;
        }
        carry = len - (pos - spacing);
    }
    // An end no farther than a quarter spacing from the last point is left out, which avoids a
    // crowded pair; a very short line thus gives one point.
    if (std::hypot(out.back().x - line.back().x, out.back().y - line.back().y) > spacing / 4)
        out.push_back(line.back());
    return out;
}

// Rounds first, then holds the result within -2047 to 2048: -2047.6 becomes -2048 and then -2047.
// Points beyond the range stick to its edge and are not dropped.
std::int32_t Clamp(double v) {
    long r = std::lround(v);
    if (r < -2047) r = -2047;
    if (r > 2048) r = 2048;
    return static_cast<std::int32_t>(r);
}

// Letters drawn on a grid (baseline 0, x-height 10, ascenders 25), then
// scaled to the pad.
const std::vector<Stroke>& SignatureGrid() {
    static const std::vector<Stroke> grid = {
        // S
        {{12, 22},
         {9, 26.5},
         {3, 25},
         {2.5, 19},
         {8, 14},
         {12.5, 8},
         {11, 1},
         {5, -1},
         {0.5, 2},
         {1, 5}},
        // mith, one movement
        {{12, 2},    {14, 6},   {15, 9.5}, {15.2, 5},  {15, 0},    {16.5, 7}, {18.5, 10},
         {20, 8},    {20, 0},   {21.5, 7}, {23.5, 10}, {25, 8},    {25, 2},   {26.5, 0},
         {28, 4},    {28.6, 9}, {28.4, 3}, {29.5, 0},  {31, 2},    {33, 10},  {34, 16},
         {33.3, 6},  {33.5, 1}, {35.5, 0}, {37, 4},    {39, 15},   {40, 24},  {38.8, 27},
         {37.5, 23}, {38, 12},  {38.2, 0}, {39, 6},    {41.5, 10}, {43.5, 8}, {43.5, 2},
         {45, 0},    {48, 3}},
        // dot of the i
        {{28.8, 14}, {29.3, 14.6}},
        // bar of the t
        {{30, 11}, {34, 11.8}, {37.5, 12}},
        // underline with a flourish back
        {{-2, -6}, {15, -9}, {32, -8.5}, {48, -5}, {52, -2.5}, {47, -3.5}},
    };
    return grid;
}

}  // namespace

// Drawings are made with Y up; the pad's device Y grows downward (its top
// edge sends the smallest y, as digitizers report it), so Y is turned over.
Stroke ToDevice(const Stroke& drawn) {
    Stroke out;
    for (const Point& p : drawn) out.push_back({p.x, -p.y});
    return out;
}

std::vector<Stroke> BuiltinSignature() {
    // 25 grid units to 1000 device units; centred on the pad.
    const double scale = 60.0, cx = 25.0, cy = 9.0;
    std::vector<Stroke> out;
    for (const Stroke& s : SignatureGrid()) {
        Stroke t;
        // The grid spans x -2 to 52 and y -9 to 27, with (25, 9) as its middle, so the control
        // points land within 1620 across and 1080 up or down of the centre.
        for (const Point& p : s) t.push_back({(p.x - cx) * scale, (p.y - cy) * scale});
        out.push_back(ToDevice(t));
    }
    return out;
}

bool Shape(const std::string& name, std::vector<Stroke>* strokes) {
    strokes->clear();
    if (name == "line") {
        strokes->push_back({{-1500, 0}, {1500, 0}});
    } else if (name == "square") {
        // Each inner corner is given twice so that a side's outer neighbours equal its own ends,
        // which keeps the side straight; with single corners Curve would bow it.
        strokes->push_back({{-800, -800},
                            {800, -800},
                            {800, -800},
                            {800, 800},
                            {800, 800},
                            {-800, 800},
                            {-800, 800},
                            {-800, -800}});
    } else if (name == "circle") {
        Stroke s;
        for (int i = 0; i <= 48; ++i)
            s.push_back({1000 * std::cos(2 * kPi * i / 48), 1000 * std::sin(2 * kPi * i / 48)});
        strokes->push_back(s);
    } else if (name == "zigzag") {
        Stroke s;
        for (int i = 0; i <= 8; ++i) s.push_back({-1600.0 + 400 * i, i % 2 ? 600.0 : -600.0});
        strokes->push_back(s);
    } else {
        return false;
    }
    for (Stroke& s : *strokes) s = ToDevice(s);
    return true;
}

PadArea PadAreaOfMode(int mode) {
    if (mode == 2) return {1200, 600};
    return {4075, 2415};
}

double DrawingScale(const PadArea& area) {
    const PadArea large = PadAreaOfMode(0);
    return std::min({1.0, area.xLines / large.xLines, area.yLines / large.yLines});
}

void FitToPad(std::vector<Stroke>* strokes, const PadArea& area) {
    const double scale = DrawingScale(area);
    if (scale == 1.0) return;
    for (Stroke& s : *strokes)
        for (Point& p : s) p = {p.x * scale, p.y * scale};
}

std::vector<Sample> SampleStrokes(const std::vector<Stroke>& strokes, const PenMotion& motion) {
    std::vector<Sample> out;
    // Resample steps by this amount, so with zero or less its loop would not end. NaN fails the
    // comparison too and becomes 0.5.
    const double spacing = motion.spacing > 0.5 ? motion.spacing : 0.5;
    Point pen{0, 0};
    bool first = true;
    // t runs from 1 / hoverSamples to 1, so the start is not repeated and the last sample lies on
    // the target. At 0 samples the loop does not run and nothing is divided.
    auto hover = [&](const Point& from, const Point& to) {
        for (int i = 1; i <= motion.hoverSamples; ++i) {
            const double t = static_cast<double>(i) / motion.hoverSamples;
            out.push_back(
                {Clamp(from.x + (to.x - from.x) * t), Clamp(from.y + (to.y - from.y) * t), 0});
        }
    };
    for (const Stroke& s : strokes) {
        std::vector<Point> pts = Resample(Curve(s), spacing);
        if (pts.empty()) continue;
        hover(first ? pts[0] : pen, pts[0]);
        first = false;
        const std::size_t n = pts.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Pressure: quick rise, a gentle swell along the stroke, quick fall.
            const double at = static_cast<double>(i);
            const double count = static_cast<double>(n);
            // With 11 points and pressure 100, the first gets 100 * 1/6 * 1 * 0.85, about 14, the
            // sixth the full 100, and the last 14 again.
            const double rise = std::min(1.0, (at + 1) / 6.0);
            const double fall = std::min(1.0, (count - at) / 6.0);
            const double swell = 0.85 + 0.15 * std::sin(kPi * at / (n > 1 ? count - 1 : 1));
            double p = motion.pressure * rise * fall * swell;
            std::uint32_t pressure = static_cast<std::uint32_t>(std::lround(p));
            // 0 means pen up, as in hover, so a faint point is raised to 1 to keep the stroke
            // unbroken.
            if (pressure == 0) pressure = 1;
            out.push_back({Clamp(pts[i].x), Clamp(pts[i].y), pressure});
        }
        pen = pts.back();
    }
    if (!first) hover(pen, pen);
    return out;
}

// On failure the samples of the lines before the bad one stay in the list, so only the return
// value tells whether it is complete. Text without samples succeeds with an empty list.
bool ParseSampleCsv(const std::string& text, std::vector<Sample>* samples, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    samples->clear();
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        long v[3];
        const char* p = line.c_str() + start;
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            char* end = nullptr;
            v[i] = std::strtol(p, &end, 10);
            if (end == p) {
                ok = false;
                break;
            }
            while (*end == ' ' || *end == '\t') ++end;
            if (i < 2) {
                if (*end != ',')
                    ok = false;
                else
                    p = end + 1;
            } else if (*end != '\0' && *end != ',') {
                ok = false;
            }
        }
        if (!ok) {
            // A first line that does not start like a number is a header.
            const char c = line[start];
            // Only the first line of the text can be a header: lineNo counts blank and comment
            // lines too.
            if (lineNo == 1 && !(c == '-' || c == '+' || (c >= '0' && c <= '9'))) continue;
            *error = "line " + std::to_string(lineNo) + ": expected x,y,pressure";
            return false;
        }
        if (v[2] < 0) {
            *error = "line " + std::to_string(lineNo) + ": negative pressure";
            return false;
        }
        // Range is checked by the encoder, which names what cannot be sent.
        if (v[0] < -100000 || v[0] > 100000 || v[1] < -100000 || v[1] > 100000 || v[2] > 100000) {
            *error = "line " + std::to_string(lineNo) + ": value out of range";
            return false;
        }
        samples->push_back({static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                            static_cast<std::uint32_t>(v[2])});
    }
    return true;
}

bool ReadSampleCsv(const std::string& path, std::vector<Sample>* samples, std::string* error) {
    // A folder opens as a stream that reads nothing: it would send nothing.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        *error = "a folder, not a file of samples";
        return false;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    // An empty file sets the fail bit on ss, not the bad bit on f, so it passes the check below
    // and counts as having no samples.
    ss << f.rdbuf();
    if (f.bad()) {
        *error = "cannot read " + path;
        return false;
    }
    return ParseSampleCsv(ss.str(), samples, error);
}

}  // namespace padsim
