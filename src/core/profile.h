// Which behaviour answers the calls. classic: every answer as this driver
// has always given it, what applications written for it rely on. standard:
// Wintab 1.4 as the widely used Wintab applications expect it. The
// Compatibility setting chooses; in auto a process is classic until it
// calls a wide (W) entry point, which no application written for this
// driver can do (it had none), and standard from then on.
#pragma once

#include <cstdint>

enum class ECompatibility : std::int32_t {
    Auto = 0,  // the default, and what any unknown setting means
    Classic = 1,
    Standard = 2,
};

// True while the standard profile answers (for every call and context).
bool StandardProfile();
// Every W entry point calls this first: in auto it switches the process to
// the standard profile for good.
void NoteWideEntryPoint();
