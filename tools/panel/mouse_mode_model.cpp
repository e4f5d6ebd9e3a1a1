/*
 * Reads, checks and stores the mouse mode switch and its area, and brings the pad service into
 * line. A change is passed as two states, what was and what is wanted, and only the differences
 * are written. The service reloads its settings when told, so BringServiceInStep belongs after a
 * successful StoreMouseMode.
 */
#include "panel/mouse_mode_model.h"

#include <algorithm>

#include "config/key.h"
#include "config/mouse_settings.h"
#include "platform/platform.h"
#include "service/service_handshake.h"
#include "service/service_program.h"

namespace {

constexpr std::uint32_t kServiceWaitMs = 2000;
constexpr int kMaxMonitors = 32;

}  // namespace

MouseModeState LoadMouseMode() {
    CKey key;
    MouseModeState state;
    std::string reason;
    if (!ParseMouseMode(key.ReadTextSetting("MouseMode"), &state.on, &reason)) state.on = false;
    state.area = key.ReadTextSetting("MouseArea");
    return state;
}

bool CheckMouseArea(const MouseModeState& was, const MouseModeState& wanted, std::string* problem) {
    // An unchanged area is not checked again, so a stored one that no longer fits the monitors
    // does not stop the user from switching the mode.
    if (wanted.area == was.area) return true;
    platform::ScreenRect monitors[kMaxMonitors];
    // Capped at the array's size, so that the parser never reads past it if the system reports
    // more monitors.
    const int count = std::min(platform::MonitorRects(monitors, kMaxMonitors), kMaxMonitors);
    MouseArea area;
    std::string reason;
    if (ParseMouseArea(wanted.area, monitors, count, &area, &reason)) return true;
    *problem = "Mouse area: " + reason + ". Nothing was stored.";
    return false;
}

bool StoreMouseMode(const MouseModeState& was, const MouseModeState& wanted, std::string* problem) {
    if (!CheckMouseArea(was, wanted, problem)) return false;
    CKey key;
    if (!key.IsOpen()) {
        *problem = "The settings key cannot be opened: nothing was stored.";
        return false;
    }
    // The area goes before the switch: if it cannot be stored, the mode has not been touched yet.
    if (wanted.area != was.area) {
        if (wanted.area.empty()) {
            key.DeleteValue("MouseArea");  // the default: no value
        } else if (!key.WriteText("MouseArea", wanted.area.c_str())) {
            *problem = "MouseArea cannot be stored: nothing was stored.";
            return false;
        }
    }
    if (wanted.on != was.on && !key.WriteText("MouseMode", wanted.on ? "on" : "off")) {
        *problem = "MouseMode cannot be stored.";
        return false;
    }
    return true;
}

std::string MouseModeServiceProgram() {
    const std::string registered = RegisteredPadServiceProgram();
    return registered.empty() ? PadServiceProgramBesideDriver() : registered;
}

std::string BringServiceInStep(bool on, const std::string& program) {
    char address[platform::kAddressChars];
    if (platform::PadServiceAddress(address, sizeof address) &&
        ReloadPadServiceMouseMode(address, kServiceWaitMs))
        return on ? "The pad service runs it now." : "The pad service has stopped it.";
    // No running service took the reload. For off there is nothing to stop and nothing to say; for
    // on the program has to be started.
    if (!on) return "";
    if (program.empty()) return "No pad service is installed: it cannot run.";
    const char* argv[] = {program.c_str(), nullptr};
    return platform::StartDetachedProgram(argv) ? "The pad service has been started for it."
                                                : "The pad service did not start.";
}
