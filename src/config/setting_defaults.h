// Every setting's built-in default, and the named level sets that two
// families of integer settings are limited to.
#pragma once

#include <cstdint>
#include <string_view>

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

// How a name is compared with the table's.
enum class ELetterCase {
    kExact,  // byte for byte, as the setting readers look their defaults up
    kAny,    // in any letter case, as the registry finds a value
};

// The row of the setting's default, the name compared whole; null when the
// table holds none. The table holds each name once.
const SettingDefault* FindSettingDefault(std::string_view name,
                                         ELetterCase letterCase = ELetterCase::kExact);

// The default line speed of the mode's settings family; 0 for a mode that
// reads none.
std::uint32_t DefaultPortSpeed(std::int32_t mode);

// The level that replaces a value outside each set.
constexpr std::int32_t kFallbackPressureLevel = 5;   // "Normal"
constexpr std::int32_t kFallbackAveragingLevel = 4;  // "Exakt"

// A family of settings limited to named levels.
struct LevelSet {
    const NamedLevel* levels;
    std::int32_t fallback;  // replaces a value that is no level
};

inline constexpr LevelSet kPressureLevelSet{PressureLevels, kFallbackPressureLevel};
inline constexpr LevelSet kAveragingLevelSet{AveragingLevels, kFallbackAveragingLevel};

// The level set that limits a setting: the pressure thresholds and the
// averaging lengths of the protocol modes' settings families; null when the
// setting takes any value.
const LevelSet* LevelSetOf(std::string_view name);
// The level of the set with this value; null when the value is no level.
const NamedLevel* LevelOfValue(const LevelSet& set, std::int32_t value);
