/*
 * Supplies the values CKey's setting readers use when the registry gives none, and the level sets
 * that limit some integers. ReadIntSetting takes the registry or table value first, then asks
 * LevelSetOf for a set and LevelOfValue whether the value belongs to it. The tables are constant,
 * and a row with a null name stops the loops over them.
 */
#include "config/setting_defaults.h"

#include <cstring>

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

const NamedLevel AveragingLevels[] = {
    {"H\xF6"
     "chste",
     19},  // Latin-1 o with diaeresis
    {"Hoch", 14},
    {"Mild", 8},
    {"Exakt", 4},
    {nullptr, 0},
};

const LevelSet* LevelSetOf(const char* name) {
    static const LevelSet kPressure{PressureLevels, kFallbackPressureLevel};
    static const LevelSet kAveraging{AveragingLevels, kFallbackAveragingLevel};
    // Also matches elPresureTreshold and bslPresureTreshold, so a stored 7 in any of the three
    // reads as 5.
    if (std::strstr(name, "lPresureTreshold")) return &kPressure;
    if (std::strstr(name, "SumLen")) return &kAveraging;
    return nullptr;
}

const NamedLevel* LevelOfValue(const LevelSet& set, std::int32_t value) {
    for (const NamedLevel* l = set.levels; l->name; ++l)
        if (l->value == value) return l;
    // ReadIntSetting takes this null as the sign to use the set's fallback.
    return nullptr;
}
