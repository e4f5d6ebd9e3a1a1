// Mouse mode's two settings as the settings window reads, checks and stores
// them, and the running pad service kept in step with them; the parts that
// need no window (the logon entry is the window's, mouse_mode_switch).
#pragma once

#include <string>

struct MouseModeState {
    bool on = false;
    std::string area;  // as stored (empty: the whole virtual screen)
};

// What is stored now (a MouseMode that does not read counts as off).
MouseModeState LoadMouseMode();

// The area, when it changed, against the system's monitors: false with the
// reason when it is refused.
bool CheckMouseArea(const MouseModeState& was, const MouseModeState& wanted, std::string* problem);

// Stores what changed (an empty area removes the value); false with the
// reason when a value cannot be stored or the area is refused.
bool StoreMouseMode(const MouseModeState& was, const MouseModeState& wanted, std::string* problem);

// The pad service's program: the installed one, else the one beside this
// program; empty when there is none.
std::string MouseModeServiceProgram();

// The running service reads the settings again; with none running and
// mouse mode on, the program is started. What happened, as one sentence.
std::string BringServiceInStep(bool on, const std::string& program);
