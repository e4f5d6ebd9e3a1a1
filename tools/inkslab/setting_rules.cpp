/*
 * Decides whether a value may be stored under a setting's name, and in what spelling. CheckSetting
 * is the way in: it turns away names with a backslash, finds the name's entry in the table kRules
 * and passes the value to that entry's check function, or lets UnknownName explain a name without
 * an entry. A check stores nothing itself; it returns a verdict holding either the text to store
 * or the reason against it, or both when force is needed. The same table supplies the help text
 * and is what the questions about protocol modes and the pad service are asked of. It is constant,
 * so calls share no changing state and may come in any order.
 */
#include "inkslab/setting_rules.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "config/line_speed.h"
#include "config/mouse_settings.h"
#include "config/program_profiles.h"
#include "config/setting_defaults.h"
#include "core/key_masks.h"
#include "core/profile.h"
#include "core/protocol_modes.h"
#include "inkslab/named_levels.h"
#include "inkslab/setting_values.h"
#include "platform/port_names.h"

namespace {

using EKind = SettingVerdict::EKind;

// The braces fill kind, value and reason in the order SettingVerdict declares them, so reordering
// those fields would swap the texts here without a compile error.
SettingVerdict Store(std::string value) { return {EKind::Store, std::move(value), {}}; }
SettingVerdict Refuse(std::string reason) { return {EKind::Refuse, {}, std::move(reason)}; }

std::string Quoted(const std::string& value) { return "'" + value + "'"; }

// The number a text or dword value gives; nothing for a text that is no
// whole number (the driver would read "two" as 0, "2x" as 2).
std::optional<std::int32_t> NumberOf(const std::string& value, EValueForm form) {
    // The dword is turned into a signed number of the same 32 bits, so 4294967295 becomes -1 and
    // is then judged as -1, not as a large number.
    if (form == EValueForm::Dword) {
        const auto n = ParseDword(value);
        if (!n) return std::nullopt;
        return static_cast<std::int32_t>(*n);
    }
    return ParseDecimal(value);
}

SettingVerdict NotAsBinary(const char* name) {
    return Refuse(std::string(name) + " is a number: store it as text or as a dword");
}

// What is stored is the parsed number written out in decimal, not the text as typed. A number
// counts as a pad's mode when ProtocolModeOf gives it a settings family. Without one the verdict
// is NeedsForce, which still carries the value, so that a forced store has something to write: 2
// is stored as "2", while 7 comes back with "7" and a reason.
SettingVerdict CheckProtocolMode(const char* name, const std::string& value, EValueForm form) {
    if (form == EValueForm::Binary) return NotAsBinary(name);
    const auto mode = NumberOf(value, form);
    if (!mode) return Refuse(Quoted(value) + " is no protocol mode: a whole number, 0 to 3");
    if (ProtocolModeOf(*mode).settings) return Store(std::to_string(*mode));
    return {EKind::NeedsForce, std::to_string(*mode),
            "protocol mode " + std::to_string(*mode) +
                " is no pad's (0 to 3 are): the driver would read short frames and no other "
                "setting, so it names no port and opens none"};
}

// The pressure thresholds and averaging lengths: a level's name or number.
SettingVerdict CheckLevel(const char* name, const std::string& value, EValueForm form) {
    if (form == EValueForm::Binary) return NotAsBinary(name);
    // The set is used without a null test, so this check may stand in the table only for settings
    // that have a level set.
    const LevelSet& set = *LevelSetOf(name);
    // Names are tried before numbers and in the dword form too, so a level's name works with
    // either type. The set depends on the setting: Hoch becomes 1 for a pressure threshold but 14
    // for an averaging length.
    if (const NamedLevel* level = FindLevelByName(set, value))
        return Store(std::to_string(level->value));
    const auto number = NumberOf(value, form);
    if (!number)
        return Refuse(Quoted(value) + " is neither a number nor a level of " + name + " (" +
                      LevelList(set) + ")");
    // A number that parses is still refused unless it is one of the set's levels. For a threshold
    // 5 passes and 7 does not, since the driver would silently put its fallback in place of 7.
    if (!LevelOfValue(set, *number))
        return Refuse(std::to_string(*number) + " is no level of " + name + " (" + LevelList(set) +
                      "): the driver would use " + std::to_string(set.fallback));
    return Store(std::to_string(*number));
}

SettingVerdict CheckLineSpeed(const char* name, const std::string& value, EValueForm form) {
    if (form == EValueForm::Binary) return NotAsBinary(name);
    // A dword is checked by its number, a text as the driver reads it.
    const auto number = form == EValueForm::Dword ? ParseDword(value) : std::nullopt;
    // The upper bound matters for a dword, which can hold numbers above 2147483647. A dword that
    // does not parse leaves number empty, and the first test then stops before it is read. In the
    // text form number is not used at all; there a result of 0 from LineSpeedOf means no speed.
    const bool ok = form == EValueForm::Dword ? number && *number >= 1 && *number <= kMaxLineSpeed
                                              : LineSpeedOf(value.c_str()) != 0;
    if (!ok)
        return Refuse(Quoted(value) + " is no line speed for " + name +
                      ": a whole number of bits per second from 1 to 2147483647");
    return Store(value);
}

// Serves the dword and the binary form alike, for settings that are kept as text.
SettingVerdict NotAsNumber(const char* name, const char* example) {
    return Refuse(std::string(name) + " is text (" + example + "): store it as text");
}

// PortSettingNumber gives 0 for a text that names no port. An accepted name is stored as typed, so
// com3 stays com3.
SettingVerdict CheckPortName(const char* name, const std::string& value, EValueForm form) {
    if (form != EValueForm::Text) return NotAsNumber(name, "a port name such as COM3");
    if (platform::PortSettingNumber(value.c_str()) == 0)
        return Refuse(Quoted(value) + " is no port name for " + name +
                      ": COM1 to COM256 in any letter case, or 1 to 256 (the driver would open "
                      "no port)");
    return Store(value);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which the
// bytes of non-ASCII letters are where char is signed.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A word of a few, in any letter case, stored as the driver's own spelling.
SettingVerdict CheckWord(const char* name, const std::string& value, EValueForm form,
                         std::initializer_list<const char*> words, const char* meaning) {
    if (form != EValueForm::Text) return NotAsNumber(name, meaning);
    // Only the value is lowered before the comparison, so the listed words must be in lower case
    // or they would never match. ON is stored as on.
    for (const char* w : words)
        if (Lower(value) == w) return Store(w);
    return Refuse(Quoted(value) + " is no " + name + ": " + meaning);
}

// ParseProfileWord decides which words are accepted, while kWords only words the refusals, so the
// two have to be kept in step by hand. The stored text is CompatibilityName's spelling, not the
// one typed.
SettingVerdict CheckCompatibility(const char* name, const std::string& value, EValueForm form) {
    constexpr char kWords[] = "classic, standard or auto";
    if (form != EValueForm::Text) return NotAsNumber(name, kWords);
    if (const std::optional<ECompatibility> c = ParseProfileWord(value))
        return Store(CompatibilityName(*c));
    return Refuse(Quoted(value) + " is no " + name + ": " + kWords);
}

SettingVerdict CheckPadService(const char* name, const std::string& value, EValueForm form) {
    return CheckWord(name, value, form, {"on", "off"},
                     "on (the pad service reads the pad, also one beside the driver) or off "
                     "(each application reads it); unset it for the installed service");
}

// Any text passes: the path is neither opened nor looked up here.
SettingVerdict CheckLogFile(const char* name, const std::string& value, EValueForm form) {
    if (form != EValueForm::Text) return NotAsNumber(name, "the log file's path");
    return Store(value);
}

SettingVerdict CheckDeviceKey(const char* name, const std::string& value, EValueForm form) {
    // A value of another form is treated like one that does not parse, so the wrong type, bad hex
    // digits and a wrong length share one refusal. Five bytes are ten hex digits. No masking
    // happens here; the bytes are stored as given.
    const auto bytes = form == EValueForm::Binary ? ParseHexBytes(value) : std::nullopt;
    if (!bytes || bytes->size() != kKeyLength)
        return Refuse(std::string(name) + " is " + std::to_string(kKeyLength) +
                      " bytes (--type binary), as set-key HEX stores the key masked; the driver "
                      "reads any other as the zero key");
    return Store(value);
}

// MouseMode and MouseArea: the one check the driver's service and the
// settings window use too (an area against this system's monitors).
SettingVerdict CheckMouseSetting(const char* name, const std::string& value, EValueForm form) {
    // One function serves both mouse settings, and the name picks the hint. The exact comparison
    // is enough because CheckSetting passes the table's spelling, whatever letter case was typed.
    if (form != EValueForm::Text)
        return NotAsNumber(name, std::strcmp(name, "MouseMode") == 0
                                     ? "on or off"
                                     : "a monitor number or x,y,w,h");
    std::string why;
    if (!CheckMouseSettingValue(name, value, &why)) return Refuse(why);
    return Store(value);
}

// SettingRulesHelp groups settings by the address of these texts, not by their wording. Settings
// meant to share a help entry must therefore point to the same array; a second array with equal
// text would start an entry of its own.
constexpr char kModeTakes[] = "0 to 3, the pad's protocol mode (another only with --force)";
constexpr char kThresholdTakes[] = "1 Hoch, 5 Normal, 15 Gering or 30 Niedrig (name or number)";
// The literal is split because a hex escape takes in every hex digit that follows: the c of the
// next part would otherwise become part of \xB6.
constexpr char kAveragingTakes[] =
    "19 H\xC3\xB6"
    "chste, 14 Hoch, 8 Mild or 4 Exakt (name or number)";
constexpr char kPortTakes[] =
    "COM1 to COM256 in any letter case, or 1 to 256 (any other opens no port)";
constexpr char kSpeedTakes[] = "bits per second, a whole number from 1 to 2147483647";

// Ordered as inkslab config show lists what a load reads.
const SettingRule kRules[] = {
    {"protocolMode", "nProtocolMode", nullptr, kModeTakes, CheckProtocolMode},
    {"lPresureTreshold", "nPressureThreshold", nullptr, kThresholdTakes, CheckLevel},
    {"bslPresureTreshold", "nPressureThreshold", nullptr, kThresholdTakes, CheckLevel},
    {"elPresureTreshold", "nPressureThreshold", nullptr, kThresholdTakes, CheckLevel},
    {"SumLen", "nSumLen", nullptr, kAveragingTakes, CheckLevel},
    {"bsSumLen", "nSumLen", nullptr, kAveragingTakes, CheckLevel},
    {"eSumLen", "nSumLen", nullptr, kAveragingTakes, CheckLevel},
    {"PortNr", "nPortNumber", nullptr, kPortTakes, CheckPortName},
    {"bsPortNumber", "nPortNumber", nullptr, kPortTakes, CheckPortName},
    {"ePortNumber", "nPortNumber", nullptr, kPortTakes, CheckPortName},
    {"PortSpeed", "nPortSpeed", nullptr, kSpeedTakes, CheckLineSpeed},
    {"bsPortSpeed", "nPortSpeed", nullptr, kSpeedTakes, CheckLineSpeed},
    {"ePortSpeed", "nPortSpeed", nullptr, kSpeedTakes, CheckLineSpeed},
    {"Compatibility", "eCompatibility", nullptr, "classic, standard or auto", CheckCompatibility},
    {"PadService", "pad service", "the installed pad service, if there is one",
     "on or off (unset: the installed pad service)", CheckPadService},
    {"TraceFile", "diagnostic log", "off", "the diagnostic log's file", CheckLogFile},
    {"PadSKey", "device key", "the zero key", "the device key, 5 bytes (use set-key)",
     CheckDeviceKey},
    {"MouseMode", "mouse mode", "off",
     "on or off: the pen drives the pointer outside Wintab programs", CheckMouseSetting},
    {"MouseArea", "mouse area", "the whole virtual screen",
     "a monitor number (1 the primary) or x,y,w,h in screen pixels on a monitor",
     CheckMouseSetting},
};

// Edits (insertions, deletions, changes; letter case aside) from a to b.
std::size_t Distance(const std::string& a, const std::string& b) {
    // One row of the usual edit distance table is enough. After round i, row[j] is the number of
    // edits from the first i letters of a to the first j letters of b. To begin with, a's part is
    // empty and row[j] is j insertions, so an empty a gives the length of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is kept before it is overwritten, since the next column needs it as
            // its diagonal, the distance with one letter less on both sides.
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The cheapest of deleting a's letter, inserting b's letter, or going on from the
            // diagonal, which costs nothing when the letters match. From SumLn to SumLen the
            // result is 1, for the one inserted e.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

SettingVerdict UnknownName(const std::string& name) {
    // CheckSetting has already looked for a rule, so a default found here belongs to a name that
    // has no rule. This comes before the search for a near name, which would only suggest some
    // other setting.
    if (const SettingDefault* d = FindSettingDefault(name, ELetterCase::kAny))
        return Refuse("the driver does not read " + std::string(d->name) +
                      " (it has a default, but nothing uses it)");
    const SettingRule* closest = nullptr;
    // The comparison is strict, so only distances up to 2 lead to a suggestion, and of equally
    // near names the first in the table wins. lPressureThreshold is 2 deletions from
    // lPresureTreshold and 3 edits from elPresureTreshold, so the former is suggested.
    std::size_t best = 3;  // a slip of a letter or two
    for (const SettingRule& r : kRules)
        if (const std::size_t d = Distance(name, r.name); d < best) {
            best = d;
            closest = &r;
        }
    return Refuse("the driver reads no setting " + Quoted(name) +
                  (closest ? " (did you mean " + std::string(closest->name) + "?)"
                           : " (inkslab config --help lists the settings)"));
}

// A value's name is one name under the settings key: a backslash in it
// names no subkey (a program's own key, Applications\NAME), only a value
// that nothing reads.
SettingVerdict BackslashName(const std::string& name) {
    return Refuse("a value name holds no backslash: " + Quoted(name) +
                  " would be one value of that name under the settings key, which the driver "
                  "never reads; a program's own profile is set with inkslab config app NAME "
                  "PROFILE");
}

}  // namespace

std::span<const SettingRule> SettingRules() { return kRules; }

std::string SettingRulesHelp() {
    std::string out;
    // There is no step in the loop header: each round handles a whole group and then moves i to
    // the first entry after it.
    for (std::size_t i = 0; i < std::size(kRules);) {
        // The settings of one kind stand together in the table.
        std::string names = kRules[i].name;
        std::size_t j = i + 1;
        // Compares addresses, and only between neighbours, so entries of one group must stand next
        // to each other in the table. PortNr, bsPortNumber and ePortNumber come out as one line of
        // names with one text below.
        for (; j < std::size(kRules) && kRules[j].takes == kRules[i].takes; ++j)
            names += std::string(", ") + kRules[j].name;
        out += "  " + names + "\n      " + kRules[i].takes + "\n";
        i = j;
    }
    return out;
}

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const SettingRule* FindSettingRule(const std::string& name) {
    for (const SettingRule& r : kRules)
        if (SameName(name, r.name)) return &r;
    return nullptr;
}

// A setting outside the families is read whatever the mode, even a mode that is no pad's. A
// family's setting needs the mode to have a family and that family to know the name, so in mode 7
// PortNr gives false and MouseMode gives true.
bool ReadInMode(const SettingRule& rule, int mode) {
    if (!FamilySettingOf(rule.name)) return true;
    const SettingsFamily* family = ProtocolModeOf(mode).settings;
    return family != nullptr && family->SettingNamed(rule.name).has_value();
}

bool PadServiceReads(const SettingRule& rule) {
    return FamilySettingOf(rule.name) || std::strcmp(rule.name, "protocolMode") == 0 ||
           IsMouseSetting(rule.name);
}

SettingVerdict CheckSetting(const std::string& name, const std::string& value, EValueForm form) {
    // Tested before the lookup so that such a name gets its own explanation instead of a guess at
    // a similar setting.
    if (name.find('\\') != std::string::npos) return BackslashName(name);
    const SettingRule* rule = FindSettingRule(name);
    if (rule == nullptr) return UnknownName(name);
    // The check gets the rule's name, not the one typed, because the checks look things up and
    // compare by the driver's spelling. For mousemode, the check and its messages see MouseMode.
    return rule->check(rule->name, value, form);
}
