// What a protocol mode means to every part of the driver: one row for each
// of the modes 0..3, and one row that every other value reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "wintab/wintab.h"

enum class FrameKind {
    kShort,  // 6-byte frames
    kLong,   // 10-byte frames with frame number, auxiliary byte and checksum
};

// The long-frame decoder's descrambling switch as the mode sets it.
enum class Descrambling { kOn, kOff, kUntouched };

// The four settings that a family names.
enum class EFamilySetting { kPressureThreshold, kSumLen, kPortSpeed, kPortName };

// The registry value names that a mode reads its settings from.
struct SettingsFamily {
    const char* prefix;  // "", "bs" or "e": what sets the family's names apart
    const char* pressureThreshold;
    const char* sumLen;
    const char* portSpeed;
    const char* portName;

    const char* NameOf(EFamilySetting setting) const;
    // Which of the four the name is, compared whole and case-sensitively;
    // none when the family does not name it.
    std::optional<EFamilySetting> SettingNamed(std::string_view name) const;
};

// The pad as the device answers describe it.
struct PadGeometry {
    LONG nXLines;
    LONG nYLines;
    FIX32 fxXResolution;
    FIX32 fxYResolution;
    UINT nPacketRate;
    const char* name;  // "small" or "large", as tools name the pad
};

struct ProtocolMode {
    FrameKind frames;
    Descrambling descrambling;
    bool learnsKey;  // each frame teaches the device key; no samples are made
    // Null: the mode reads no family and the four fields keep their values.
    const SettingsFamily* settings;
    bool breakPulses;               // the port's open wakes the pad with two break pulses
    std::uint32_t stampStepHalfMs;  // nominal interval of the points' time stamps
    PadGeometry geometry;
};

const ProtocolMode& ProtocolModeOf(std::int32_t mode);

// Which family setting a value name is, in whichever mode's family names it;
// none for a name outside every family.
std::optional<EFamilySetting> FamilySettingOf(std::string_view name);
