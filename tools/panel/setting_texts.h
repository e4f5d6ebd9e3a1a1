// The window's words for the settings: each protocol mode, named level and
// compatibility profile with its label and a one-line explanation (UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SettingChoice {
    std::string label;        // what the list shows, e.g. "Normal (5)"
    std::string explanation;  // one line under the list
    std::int32_t value;       // what is stored (for compatibility: its ECompatibility, the index)
};

std::vector<SettingChoice> ModeChoices();
std::vector<SettingChoice> ThresholdChoices();
std::vector<SettingChoice> SmoothingChoices();
std::vector<SettingChoice> CompatibilityChoices();
// The stored word of a compatibility choice: "auto", "classic", "standard".
const char* CompatibilityWord(std::int32_t value);
// The choice of a stored word (any other word is auto's).
std::int32_t CompatibilityValue(const std::string& word);
// The speeds the speed list offers: the common ones and every mode's
// default (DefaultPortSpeed, config/setting_defaults.h).
std::vector<std::uint32_t> OfferedSpeeds();
// The line under the speed: the mode's default speed; empty for a mode
// that reads none.
std::string SpeedNote(int mode);
