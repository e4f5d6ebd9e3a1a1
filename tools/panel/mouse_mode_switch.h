// Mouse mode as the settings window turns it on and off: the two settings,
// the entry that starts the pad service at logon, and the running service,
// kept in step.
//
// The window runs with the user's rights, so the logon entry it writes or
// removes is the user's own (HKCU\...\Run). An entry for all users that the
// installer made (MOUSEMODE=on) stays: a service it starts for a user whose
// MouseMode is off ends by itself a few seconds later.
#pragma once

#include <string>

#include "panel/mouse_mode_model.h"

// Stores what changed from `was` (nothing when the area is refused), then:
// on, the user's logon entry (unless an entry for all users starts the
// service) and the service started, or told to read the settings again;
// off, the user's entry removed and a running service told (it ends once
// no application needs it). False, with *said the reason, when nothing was
// stored; *said tells what was done otherwise.
bool ApplyMouseMode(const MouseModeState& was, const MouseModeState& wanted, std::wstring* said);
