// Which behaviour answers the calls. classic: every answer as applications
// written for this driver rely on it. standard: Wintab 1.4 as the widely
// used Wintab applications expect it. The
// Compatibility setting chooses; in auto a process is classic until it
// calls a wide (W) entry point, which no application written for this
// driver can do (it had none), and standard from then on. Each context keeps
// the profile it was opened under.
#pragma once

#include <cstdint>

enum class ECompatibility : std::int32_t {
    Auto = 0,  // the default, and what any unknown setting means
    Classic = 1,
    Standard = 2,
};

class CProfilePolicy;

// The policy of a new context under the setting, given whether a W entry
// point has been called.
const CProfilePolicy& PolicyFor(ECompatibility setting, bool wideEntryCalled);
