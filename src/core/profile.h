// Which behaviour answers the calls. classic: every answer as applications
// written for this driver rely on it. standard: Wintab 1.4 as the widely
// used Wintab applications expect it. The Compatibility setting chooses
// (per program where Applications\<program> overrides it); under auto a
// process is classic until it does something that only a Wintab 1.1+
// client does (the evidence: docs/CONTEXTS.md lists it), and standard from
// then on. Each context keeps the profile it was opened under, except that
// under auto a classic one may move to the standard profile before
// anything was delivered to it.
#pragma once

#include <cstdint>

enum class ECompatibility : std::int32_t {
    Auto = 0,  // the default, and what any unknown setting means
    Classic = 1,
    Standard = 2,
};

// Where the process's Compatibility came from.
enum class ECompatibilitySource : std::int32_t {
    Setting = 0,   // the global value (or its default)
    Override = 1,  // Applications\<program>\Compatibility
};

// "auto", "classic" or "standard": the setting's words, and the profiles'
// names.
constexpr const char* CompatibilityName(ECompatibility c) {
    switch (c) {
        case ECompatibility::Classic: return "classic";
        case ECompatibility::Standard: return "standard";
        case ECompatibility::Auto: break;
    }
    return "auto";
}

class CProfilePolicy;

// The policy of a new context under the setting, given whether the process
// has shown evidence of a Wintab 1.1+ client.
const CProfilePolicy& PolicyFor(ECompatibility setting, bool evidenceSeen);
