// The mouse mode settings: MouseMode ("off", the default, or "on") and
// MouseArea (where on the screen the pad lands: empty for the whole virtual
// screen, a monitor number, or "x,y,w,h" in screen pixels). One parse and
// check that the driver's service, `inkslab config set` and the settings
// window all use.
#pragma once

#include <string>

#include "platform/platform.h"
#include "wintab/wintab.h"

// MouseMode: "on" or "off" in any letter case, or empty (off). False, with
// the reason, for anything else.
bool ParseMouseMode(const std::string& text, bool* on, std::string* reason);

struct MouseArea {
    enum class EKind { kWholeScreen, kMonitor, kRect };
    EKind kind = EKind::kWholeScreen;
    int monitor = 0;  // kMonitor: 1 the primary, then as the system lists them
    platform::ScreenRect rect{0, 0, 0, 0};  // kRect
};

// MouseArea's text, read and checked against the monitors (primary first):
// a monitor number must name one of them, a rectangle must have a size and
// overlap one. With no monitors known (a system without a screen) only the
// form is checked. False, with the reason, when it is malformed or on no
// monitor.
bool ParseMouseArea(const std::string& text, const platform::ScreenRect* monitors, int count,
                    MouseArea* area, std::string* reason);

// Where the pad lands: the whole virtual screen or the monitor with the
// pad's aspect kept (centred), a rectangle as given.
platform::ScreenRect MouseAreaRect(const MouseArea& area, const platform::ScreenRect& virtualScreen,
                                   const platform::ScreenRect* monitors, int count, LONG xLines,
                                   LONG yLines);

// MouseMode or MouseArea, in any letter case (as the registry compares).
bool IsMouseSetting(const std::string& name);

// A value a tool is about to store: for MouseMode and MouseArea (in any
// letter case) false, with the reason, when the driver would refuse it
// (MouseArea checked against this system's monitors); true for every other
// name.
bool CheckMouseSettingValue(const std::string& name, const std::string& value, std::string* reason);

struct MouseSettings {
    bool on = false;
    MouseArea area;
    // What was refused and read as the default instead (empty: nothing).
    std::string modeProblem;
    std::string areaProblem;
};

// The two settings as stored now, checked against the system's monitors; a
// value that is refused reads as its default (off, the whole screen).
MouseSettings LoadMouseSettings();
