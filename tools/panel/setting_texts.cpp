/*
 * Builds the panel's choice lists and notes. Level names and values come from the shared level
 * sets, profile words from CompatibilityName and speeds from DefaultPortSpeed, while the
 * explanations and the mode labels are written here. The two level lists share one builder, which
 * is handed the matching explanation lookup as a function. Nothing here keeps state, so the
 * functions can be called in any order.
 */
#include "panel/setting_texts.h"

#include <algorithm>

#include "config/program_profiles.h"
#include "config/setting_defaults.h"
#include "core/profile.h"
#include "inkslab/named_levels.h"
#include "panel/panel_settings.h"

namespace {

// One line per level, by its value.
const char* ThresholdLine(std::int32_t value) {
    switch (value) {
        case 1: return "Most sensitive: the lightest touch of the pen draws.";
        case 5: return "The default: a light touch draws; a hand resting on the pad does not.";
        case 15: return "Firmer: the pen must press a little before it draws.";
        case 30: return "Firmest: only a firm stroke draws; stray touches are ignored.";
        // A level whose value has no case here is still offered, only with an empty explanation.
        default: return "";
    }
}

const char* SmoothingLine(std::int32_t value) {
    switch (value) {
        case 19: return "Smoothest line, 19 samples averaged: the ink trails the pen the most.";
        case 14: return "Very smooth, 14 samples averaged: the ink trails the pen a little.";
        case 8: return "Mild smoothing, 8 samples averaged.";
        case 4: return "The default, 4 samples averaged: the ink follows the pen closely.";
        default: return "";
    }
}

std::vector<SettingChoice> LevelChoices(const LevelSet& set, const char* (*line)(std::int32_t)) {
    std::vector<SettingChoice> out;
    // The set carries no count: an entry with a null name ends it. A level of value 5 gets a label
    // ending in "(5)".
    for (const NamedLevel* l = set.levels; l->name; ++l)
        out.push_back(
            {LevelName(*l) + " (" + std::to_string(l->value) + ")", line(l->value), l->value});
    return out;
}

}  // namespace

// The number in a label is plain text; the last field is what gets stored, so the two must be kept
// equal by hand.
std::vector<SettingChoice> ModeChoices() {
    return {
        {"0: scrambled long frames",
         "10-byte frames descrambled with the device key; no break "
         "pulses at the port's open (the default).",
         0},
        {"1: plain long frames",
         "10-byte frames as the pad sends them; two break pulses wake "
         "the pad at the port's open.",
         1},
        {"2: short frames",
         "6-byte frames of the 1200 x 600 line pad, 100 packets a second; "
         "two break pulses at the open.",
         2},
        {"3: key learning",
         "Learns the pad's device key from its key frames; gives no "
         "packets, so nothing draws.",
         3},
    };
}

std::vector<SettingChoice> ThresholdChoices() {
    return LevelChoices(kPressureLevelSet, ThresholdLine);
}

std::vector<SettingChoice> SmoothingChoices() {
    return LevelChoices(kAveragingLevelSet, SmoothingLine);
}

std::vector<SettingChoice> CompatibilityChoices() {
    // The label is the same word CompatibilityWord returns for the value, so list and stored
    // setting cannot drift apart.
    auto choice = [](ECompatibility c, const char* explanation) {
        return SettingChoice{CompatibilityName(c), explanation, static_cast<std::int32_t>(c)};
    };
    return {
        choice(ECompatibility::Auto,
               "Classic until an application makes a call that only a Wintab 1.1+ "
               "application makes, standard from then on (the default: every Wintab "
               "application gets what it needs; see Applications)."),
        choice(ECompatibility::Classic,
               "Always the answers that applications written for this driver rely on."),
        choice(ECompatibility::Standard, "Always Wintab 1.4 as other tablets give it."),
    };
}

const char* CompatibilityWord(std::int32_t value) {
    // Any value that is no profile's names auto, as CompatibilityName says.
    return CompatibilityName(static_cast<ECompatibility>(value));
}

std::int32_t CompatibilityValue(const std::string& word) {
    return static_cast<std::int32_t>(ParseCompatibility(word));
}

std::string SpeedNote(int mode) {
    const std::uint32_t speed = DefaultPortSpeed(mode);
    // Zero means the mode has no default speed, and the note stays empty.
    if (speed == 0) return {};
    return "Pads of this mode send at " + std::to_string(speed) + " bit/s, the mode's default.";
}

std::vector<std::uint32_t> OfferedSpeeds() {
    std::vector<std::uint32_t> speeds = {9600, 19200, 38400, 57600, 115200};
    for (int mode = 0; mode < kPanelModeCount; ++mode) {
        const std::uint32_t s = DefaultPortSpeed(mode);
        // A mode without a default is skipped, and a speed already listed is not added twice:
        // 19200 would change nothing, while 14400 would be appended.
        if (s && std::find(speeds.begin(), speeds.end(), s) == speeds.end()) speeds.push_back(s);
    }
    // Appended speeds land at the end, so 14400 reaches its place between 9600 and 19200 only
    // here.
    std::sort(speeds.begin(), speeds.end());
    return speeds;
}
