// The programs' own profiles, under the settings key's Applications key:
// Applications\<program file name> holds a Compatibility of the program's
// own, which overrides the global one for it, and what the driver recorded
// of the program's last use: when (LastUse), the profile it got (Profile)
// and why (Reason). The driver writes only those three; the settings tool
// and the settings window write Compatibility.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/profile.h"

constexpr const char kApplicationsKeyPath[] = "Software\\Corvane\\inkSlab\\Applications";

// What a program's key holds; empty texts where a value is missing.
struct ProgramProfile {
    std::string program;
    std::string compatibility;  // the override as stored
    std::string lastUse;        // "2027-01-04 12:05:07", local time
    std::string profile;        // "classic" or "standard"
    std::string reason;
};

// Room for a program's file name as the system gives it.
constexpr std::size_t kProgramNameSize = 264;

// A program file name as a key's name: not empty, at most 200 characters,
// no backslash and no control character.
bool IsProgramName(const std::string& program);
// "classic", "standard" or "auto", in any letter case (the words of
// CompatibilityName, core/profile.h).
std::optional<ECompatibility> ParseProfileWord(const std::string& text);
// The Compatibility setting: anything that is no such word is auto, as the
// default.
ECompatibility ParseCompatibility(const std::string& text);

// The program's override; none when it has no key, no value, or a value
// that names no profile.
std::optional<ECompatibility> ProgramOverride(const std::string& program);
// The Compatibility a process of the program goes by: its override where
// there is one, else the global setting (an empty program: the global).
ECompatibility CompatibilityOf(const std::string& program, ECompatibilitySource* source);
// Records the program's use now with the profile it got and why; false
// when the registry refused.
bool RecordProgramUse(const std::string& program, const char* profile, const std::string& reason);
// The profile a process of the program gets ("classic" or "standard") and
// why, in the words of its record: the setting, the override, or under auto
// the evidence (null: none yet).
struct ProfileChoice {
    const char* profile;
    std::string reason;
};
ProfileChoice ChooseProfileText(ECompatibility compatibility, ECompatibilitySource source,
                                const std::string& program, const char* evidence);

// Every program's key, in the order the registry gives them.
std::vector<ProgramProfile> ProgramProfiles();
// Sets the program's override, or removes it (none); false when the
// registry refused (removing one that is not there succeeds).
bool SetProgramOverride(const std::string& program, std::optional<ECompatibility> compatibility);
