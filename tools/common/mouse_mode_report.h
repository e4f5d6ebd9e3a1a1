// Mouse mode as the tools say it: what the running service drives
// (inkslab-pad --query, inkslab info) and what the settings and the system
// would make of it (inkslab info).
#pragma once

#include <string>

#include "common/pad_service_report.h"

// "  mouse mode: on, drives mouse input over 0,133,1280,758\n", or "  mouse
// mode: off\n"; empty when no service runs or it does not speak of mouse
// mode (an older one).
std::string DescribeServiceMouseMode(const PadServiceState& state);

// Lines, each ending in a newline: the MouseMode and MouseArea settings as
// stored (a refused one with the reason and what it reads as), and what
// mouse mode drives on this system (pen input where it offers synthetic pen
// input, else mouse input; nothing without a screen).
std::string DescribeMouseSettings();
