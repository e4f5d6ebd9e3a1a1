/*
 * Turns mouse mode into text for the tools from two sources that need not agree: the state a
 * running service reported, and the settings as stored now. The first function only formats the
 * state it is handed; the second reads the settings and asks the platform about the screen and pen
 * input.
 */
#include "common/mouse_mode_report.h"

#include "config/key.h"
#include "config/mouse_settings.h"
#include "core/mouse_mode.h"

namespace {

std::string RectText(int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
           std::to_string(h);
}

}  // namespace

std::string DescribeServiceMouseMode(const PadServiceState& state) {
    // A service that did not report mouse mode leaves state.mouse unfilled, so the answer is empty
    // text and not "off".
    if (!state.runs || !state.mouseKnown) return {};
    const padwire::MouseReport& m = state.mouse;
    if (!m.on) return "  mouse mode: off\n";
    return std::string("  mouse mode: on, drives ") +
           PointerPathName(static_cast<EPointerPath>(m.path)) + " over " +
           RectText(m.x, m.y, m.width, m.height) + "\n";
}

std::string DescribeMouseSettings() {
    CKey key;
    const std::string mode = key.ReadTextSetting("MouseMode");
    const std::string area = key.ReadTextSetting("MouseArea");
    // Both readings are needed: the stored text is printed as it stands, and s tells whether it
    // was refused and why.
    const MouseSettings s = LoadMouseSettings();
    std::string out = "MouseMode " + (mode.empty() ? std::string("(not set: off)") : mode);
    out += s.modeProblem.empty() ? "\n" : " (refused: " + s.modeProblem + "; read as off)\n";
    out +=
        "MouseArea " + (area.empty() ? std::string("(not set: the whole virtual screen)") : area);
    out += s.areaProblem.empty()
               ? "\n"
               : " (refused: " + s.areaProblem + "; read as the whole virtual screen)\n";
    const platform::ScreenRect screen = platform::VirtualScreen();
    if (screen.width <= 0 || screen.height <= 0)
        return out + "drives: nothing (this system has no screen)\n";
    return out + (platform::PointerInput().HasSyntheticPen()
                      ? "drives: pen input (the system offers synthetic pen input)\n"
                      : "drives: mouse input (the system has no synthetic pen input)\n");
}
