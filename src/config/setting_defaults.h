// Every setting's built-in default, and the named level sets that two
// families of integer settings are limited to.
#pragma once

#include <cstdint>

// OLE variant type codes: which rows are integers and which are texts.
constexpr std::uint32_t VT_I4 = 3;
constexpr std::uint32_t VT_BSTR = 8;

struct SettingDefault {
    const char* name;       // registry value name; null ends the table
    std::uint32_t kind;     // VT_I4 or VT_BSTR
    std::int32_t intValue;  // VT_I4 rows
    const char* textValue;  // VT_BSTR rows
};

struct NamedLevel {
    const char* name;  // Latin-1 text; null ends the table
    std::int32_t value;
};

extern const SettingDefault SettingDefaults[];  // 19 rows and the end row
extern const NamedLevel PressureLevels[];       // 4 rows and the end row
extern const NamedLevel AveragingLevels[];      // 4 rows and the end row

// The level that replaces a value outside each set.
constexpr std::int32_t kFallbackPressureLevel = 5;   // "Normal"
constexpr std::int32_t kFallbackAveragingLevel = 4;  // "Exakt"

// A family of settings limited to named levels.
struct LevelSet {
    const NamedLevel* levels;
    std::int32_t fallback;  // replaces a value that is no level
};

// The level set that limits a setting, chosen by a case-sensitive substring
// search in its value name ("lPresureTreshold", then "SumLen"); null when
// the setting takes any value. By a part of the name on purpose: every
// family's threshold and averaging names contain these (and so would any
// other name that does).
const LevelSet* LevelSetOf(const char* name);
// The level of the set with this value; null when the value is no level.
const NamedLevel* LevelOfValue(const LevelSet& set, std::int32_t value);
