// The settings the driver reads, each with the check a value must pass
// before inkslab config set stores it: a name the driver does not read, or a
// value it would not take, is refused with the reason, so that nothing is
// stored that the driver then ignores or reads as something else. Another
// setting the driver reads is one entry in the table (setting_rules.cpp),
// with its check.
#pragma once

#include <span>
#include <string>

// How the value is to be stored: --type sz, dword or binary.
enum class EValueForm { Text, Dword, Binary };

struct SettingVerdict {
    enum class EKind {
        Store,       // store `value`
        NeedsForce,  // the driver takes it, but no pad works so: stored with --force
        Refuse,      // the driver would not take it: nothing is stored
    } kind = EKind::Refuse;
    std::string value;   // what to store: the text given, or a level's number for its name
    std::string reason;  // NeedsForce, Refuse: why, in one clause
};

struct SettingRule {
    const char* name;   // as the driver spells it; the registry finds it in any letter case
    const char* field;  // what it fills, as inkslab config show calls it
    // What the driver does when nothing is stored; null: the default in the
    // driver's table of defaults.
    const char* whenUnset;
    const char* takes;  // what it takes, for inkslab config --help
    SettingVerdict (*check)(const char* name, const std::string& value, EValueForm form);
};

// Every setting the driver reads under the settings key, in the order
// inkslab config show lists them.
std::span<const SettingRule> SettingRules();

// The settings and what each takes, for inkslab config --help: one entry
// a line, the settings of one kind (each family's) named together.
std::string SettingRulesHelp();

// The rule of the setting a name names, in any letter case; null when the
// driver reads no such value.
const SettingRule* FindSettingRule(const std::string& name);

// Whether the driver reads the setting in this protocol mode: a family's
// setting (pressure threshold, averaging length, port name, port speed)
// only in the modes of its family, every other in every mode.
bool ReadInMode(const SettingRule& rule, int mode);

// Whether the pad service reads the setting for every application: the
// protocol mode, each family's settings, and mouse mode's two.
bool PadServiceReads(const SettingRule& rule);

// The verdict on storing the value under the name. A name with a backslash
// is refused: the per-program keys are set with inkslab config app.
SettingVerdict CheckSetting(const std::string& name, const std::string& value, EValueForm form);
