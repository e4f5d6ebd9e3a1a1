/*
 * Turns the two stored mouse texts into checked settings, and a checked area into the screen
 * rectangle the pad covers. The parsers trim the text, decide which form it has and write their
 * result only once it is accepted; a refusal goes through Fail, which hands back a reason for the
 * user. LoadMouseSettings and CheckMouseSettingValue feed the same parsers, so a tool and a load
 * apply the same rules.
 */
#include "config/mouse_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "config/key.h"
#include "core/pointer_mapping.h"

namespace {

// Monitors beyond the 32nd are left out of the arrays, so a higher monitor number is refused.
constexpr int kMaxMonitors = 32;

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Takes blanks and tabs off both ends: "  12 " gives "12" (first 2, last 3, length 2). A text of
// nothing else is caught first, because substr throws when it is given npos as its start.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole number, optionally signed, within what a screen coordinate can be.
bool ReadNumber(const std::string& text, bool mayBeNegative, int* out) {
    const std::string t = Trimmed(text);
    // At most 8 characters, sign included, so atoi cannot overflow, and a position plus a size, at
    // most 199999998, still fits an int in Overlaps.
    if (t.empty() || t.size() > 8) return false;
    std::size_t i = (t[0] == '-' && mayBeNegative) ? 1 : 0;
    if (i == t.size()) return false;
    for (std::size_t j = i; j < t.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(t[j]))) return false;
    *out = std::atoi(t.c_str());
    return true;
}

// The far edges are exclusive, so areas that merely touch do not overlap: beside a monitor at x 0
// with width 1920, an area starting at x 1920 fails the test 1920 < 0 + 1920.
bool Overlaps(const platform::ScreenRect& a, const platform::ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Returns false so that a caller can refuse and explain in one statement; a null reason is
// allowed.
bool Fail(std::string* reason, const std::string& why) {
    if (reason != nullptr) *reason = why;
    return false;
}

bool ParseRect(const std::string& text, platform::ScreenRect* rect, std::string* reason) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(text.substr(from, comma - from));
    // The piece after the last comma. "0,0,800," yields an empty fourth piece here, which
    // ReadNumber refuses.
    parts.push_back(text.substr(from));
    if (parts.size() != 4 || !ReadNumber(parts[0], true, &rect->x) ||
        !ReadNumber(parts[1], true, &rect->y) || !ReadNumber(parts[2], false, &rect->width) ||
        !ReadNumber(parts[3], false, &rect->height))
        return Fail(reason, "\"" + text +
                                "\" is no area: give a monitor number (1 the primary) or x,y,w,h "
                                "in screen pixels");
    if (rect->width <= 0 || rect->height <= 0)
        return Fail(reason, "\"" + text + "\" has no size: its width and height must be above 0");
    return true;
}

}  // namespace

bool ParseMouseMode(const std::string& text, bool* on, std::string* reason) {
    const std::string word = Lower(Trimmed(text));
    if (word.empty() || word == "off") {
        *on = false;
        return true;
    }
    if (word == "on") {
        *on = true;
        return true;
    }
    return Fail(reason, "\"" + text + "\" is no mouse mode: on or off");
}

bool ParseMouseArea(const std::string& text, const platform::ScreenRect* monitors, int count,
                    MouseArea* area, std::string* reason) {
    const std::string t = Trimmed(text);
    MouseArea parsed;
    if (t.empty()) {
        *area = parsed;
        return true;
    }
    // The comma alone decides the form, so "-1" is judged as a monitor number and refused for its
    // sign.
    if (t.find(',') == std::string::npos) {
        int n = 0;
        if (!ReadNumber(t, false, &n))
            return Fail(reason, "\"" + text +
                                    "\" is no area: give a monitor number (1 the primary) or "
                                    "x,y,w,h in screen pixels");
        // With two monitors "3" is refused here. With none known, a number from 1 up passes, and
        // the next test still stops 0.
        if (count > 0 && (n < 1 || n > count))
            return Fail(reason, "there is no monitor " + t + ": this system has " +
                                    std::to_string(count) +
                                    (count == 1 ? " monitor" : " monitors"));
        if (n < 1) return Fail(reason, "monitors are numbered from 1");
        parsed.kind = MouseArea::EKind::kMonitor;
        parsed.monitor = n;
    } else {
        parsed.kind = MouseArea::EKind::kRect;
        if (!ParseRect(t, &parsed.rect, reason)) return false;
        const bool onAMonitor =
            count == 0 || std::any_of(monitors, monitors + count,
                                      [&](const auto& m) { return Overlaps(m, parsed.rect); });
        if (!onAMonitor) return Fail(reason, "the area " + t + " is on no monitor");
    }
    *area = parsed;
    return true;
}

platform::ScreenRect MouseAreaRect(const MouseArea& area, const platform::ScreenRect& virtualScreen,
                                   const platform::ScreenRect* monitors, int count, LONG xLines,
                                   LONG yLines) {
    switch (area.kind) {
        case MouseArea::EKind::kRect: return area.rect;
        case MouseArea::EKind::kMonitor:
            // The number is tested again because these monitors may differ from those it was
            // parsed against; one that no longer fits falls through to the whole screen. Numbers
            // start at 1, the array at 0.
            if (area.monitor >= 1 && area.monitor <= count)
                return FitPadAspect(monitors[area.monitor - 1], xLines, yLines);
            break;
        case MouseArea::EKind::kWholeScreen: break;
    }
    return FitPadAspect(virtualScreen, xLines, yLines);
}

bool IsMouseSetting(const std::string& name) {
    const std::string lower = Lower(name);
    return lower == "mousemode" || lower == "mousearea";
}

bool CheckMouseSettingValue(const std::string& name, const std::string& value,
                            std::string* reason) {
    const std::string lower = Lower(name);
    if (lower == "mousemode") {
        bool on = false;
        return ParseMouseMode(value, &on, reason);
    }
    if (lower != "mousearea") return true;
    platform::ScreenRect monitors[kMaxMonitors];
    const int count = std::min(platform::MonitorRects(monitors, kMaxMonitors), kMaxMonitors);
    MouseArea area;
    return ParseMouseArea(value, monitors, count, &area, reason);
}

MouseSettings LoadMouseSettings() {
    platform::ScreenRect monitors[kMaxMonitors];
    const int count = std::min(platform::MonitorRects(monitors, kMaxMonitors), kMaxMonitors);
    MouseSettings settings;
    CKey key;
    const std::string mode = key.ReadTextSetting("MouseMode");
    // Each setting is judged alone, so a refused mode does not discard a good area. The parser
    // leaves its output untouched on refusal, hence the default set here.
    if (!ParseMouseMode(mode, &settings.on, &settings.modeProblem)) settings.on = false;
    const std::string area = key.ReadTextSetting("MouseArea");
    if (!ParseMouseArea(area, monitors, count, &settings.area, &settings.areaProblem))
        settings.area = MouseArea{};
    return settings;
}
