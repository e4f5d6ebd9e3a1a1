/*
 * Holds the default and level tables and searches them from the top down to a row with a null
 * name, so that end row must stay last. CKey::ReadIntSetting uses both kinds: a value it cannot
 * read gets its default, and then, for a setting with a level set, a value that is no level gives
 * way to the set's fallback.
 */
#include "config/setting_defaults.h"

#include <optional>

#include "core/protocol_modes.h"

// The defaults of the limited settings go through the level test as well, so they have to be
// levels themselves, as 5 and 4 are.
const SettingDefault SettingDefaults[] = {
    {"protocolMode", VT_I4, 0, nullptr},
    {"autoZoom", VT_I4, 1, nullptr},
    {"PressureMap", VT_I4, 0, nullptr},
    {"lPresureTreshold", VT_I4, 5, nullptr},
    {"elPresureTreshold", VT_I4, 5, nullptr},
    {"bslPresureTreshold", VT_I4, 5, nullptr},
    {"SpeedTreshold", VT_I4, 4000, nullptr},
    {"eSpeedTreshold", VT_I4, 4000, nullptr},
    {"bsSpeedTreshold", VT_I4, 4000, nullptr},
    {"SumLen", VT_I4, 4, nullptr},
    {"eSumLen", VT_I4, 4, nullptr},
    {"bsSumLen", VT_I4, 4, nullptr},
    {"PortNr", VT_BSTR, 0, "COM1"},
    {"ePortNumber", VT_BSTR, 0, "COM1"},
    {"bsPortNumber", VT_BSTR, 0, "COM1"},
    {"PortSpeed", VT_I4, 115200, nullptr},
    {"ePortSpeed", VT_I4, 9600, nullptr},
    {"bsPortSpeed", VT_I4, 115200, nullptr},
    {"Compatibility", VT_BSTR, 0, "auto"},
    {nullptr, VT_I4, 0, nullptr},
};

const NamedLevel PressureLevels[] = {
    {"Hoch", 1}, {"Normal", 5}, {"Gering", 15}, {"Niedrig", 30}, {nullptr, 0},
};

// The literal is split after \xF6 because a hex escape takes in every hex digit that follows, and
// the c of "chste" is one.
const NamedLevel AveragingLevels[] = {
    {"H\xF6"
     "chste",
     19},  // Latin-1 o with diaeresis
    {"Hoch", 14},
    {"Mild", 8},
    {"Exakt", 4},
    {nullptr, 0},
};

namespace {

// The table's names are ASCII, so folding ASCII letters is enough.
bool SameLetters(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace

const SettingDefault* FindSettingDefault(std::string_view name, ELetterCase letterCase) {
    for (const SettingDefault* d = SettingDefaults; d->name; ++d)
        if (letterCase == ELetterCase::kExact ? name == d->name : SameLetters(name, d->name))
            return d;
    return nullptr;
}

// The mode picks the family, and the family's value name picks the row; a name without a row gives
// 0 too.
std::uint32_t DefaultPortSpeed(std::int32_t mode) {
    const SettingsFamily* family = ProtocolModeOf(mode).settings;
    const SettingDefault* d = family ? FindSettingDefault(family->portSpeed) : nullptr;
    return d ? static_cast<std::uint32_t>(d->intValue) : 0;
}

const LevelSet* LevelSetOf(std::string_view name) {
    const std::optional<EFamilySetting> setting = FamilySettingOf(name);
    if (setting == EFamilySetting::kPressureThreshold) return &kPressureLevelSet;
    if (setting == EFamilySetting::kSumLen) return &kAveragingLevelSet;
    return nullptr;
}

// Only an exact value counts: in PressureLevels 15 finds "Gering", while 10, between two levels,
// gives null and is not rounded to a neighbour.
const NamedLevel* LevelOfValue(const LevelSet& set, std::int32_t value) {
    for (const NamedLevel* l = set.levels; l->name; ++l)
        if (l->value == value) return l;
    return nullptr;
}
