/*
 * Reads and writes one registry key per program and settles which profile a process gets.
 * CompatibilityOf asks for the program's override first and falls back to the global setting,
 * noting which of them answered; ChooseProfileText turns that pair, plus any evidence, into a
 * profile and a reason, the two texts RecordProgramUse stores. Lookups go through OpenExistingKey,
 * so asking about a program leaves no key for it behind; recording a use or setting an override
 * creates one.
 */
#include "config/program_profiles.h"

#include <cstdio>

#include "config/key.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t kMaxProgramName = 200;

std::string KeyOf(const std::string& program) {
    return std::string(kApplicationsKeyPath) + "\\" + program;
}

// A failed read gives an empty text, whatever ReadString left in value.
std::string Text(CKey& key, const char* name) {
    std::string value;
    return key.ReadString(name, &value) ? value : std::string();
}

std::string NowText() {
    const platform::LocalTime t = platform::NowLocalTime();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

}  // namespace

// A backslash would make KeyOf name a key further down, so it is refused. Bytes from 0x80 up pass:
// the cast keeps them from counting as negative and so as below 0x20.
bool IsProgramName(const std::string& program) {
    if (program.empty() || program.size() > kMaxProgramName) return false;
    for (const char c : program)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::optional<ECompatibility> ParseProfileWord(const std::string& text) {
    for (const ECompatibility c :
         {ECompatibility::Auto, ECompatibility::Classic, ECompatibility::Standard}) {
        const char* word = CompatibilityName(c);
        std::size_t i = 0;
        // Setting bit 0x20 folds upper case: 'S' (0x53) becomes 's' (0x73). Both texts must end
        // together: "stand" stops at i = 5 with "standard" still going on, so it is no match, and
        // neither is an empty text.
        while (i < text.size() && word[i] &&
               (text[i] | 0x20) == word[i])  // the words are lower-case letters
            ++i;
        if (i == text.size() && word[i] == '\0') return c;
    }
    return std::nullopt;
}

ECompatibility ParseCompatibility(const std::string& text) {
    return ParseProfileWord(text).value_or(ECompatibility::Auto);
}

std::optional<ECompatibility> ProgramOverride(const std::string& program) {
    if (!IsProgramName(program)) return std::nullopt;
    CKey key;
    if (!key.OpenExistingKey(KeyOf(program).c_str())) return std::nullopt;
    return ParseProfileWord(Text(key, "Compatibility"));
}

ProfileChoice ChooseProfileText(ECompatibility compatibility, ECompatibilitySource source,
                                const std::string& program, const char* evidence) {
    const std::string given =
        source == ECompatibilitySource::Override
            ? "the override Applications\\" + program +
                  "\\Compatibility=" + CompatibilityName(compatibility)
            : std::string("the setting Compatibility=") + CompatibilityName(compatibility);
    // A named profile settles it and evidence is ignored; under auto, evidence gives standard and
    // its absence classic.
    if (compatibility != ECompatibility::Auto) return {CompatibilityName(compatibility), given};
    if (evidence != nullptr)
        return {CompatibilityName(ECompatibility::Standard),
                given + ", and the evidence " + evidence};
    return {CompatibilityName(ECompatibility::Classic),
            given + ", and no call that only a Wintab 1.1+ client makes (yet)"};
}

ECompatibility CompatibilityOf(const std::string& program, ECompatibilitySource* source) {
    *source = ECompatibilitySource::Setting;
    if (!program.empty()) {
        // An override of auto counts as well: it hides a global classic or standard from this
        // program.
        if (const std::optional<ECompatibility> own = ProgramOverride(program)) {
            *source = ECompatibilitySource::Override;
            return *own;
        }
    }
    CKey key;
    return ParseCompatibility(key.ReadTextSetting("Compatibility"));
}

bool RecordProgramUse(const std::string& program, const char* profile, const std::string& reason) {
    if (!IsProgramName(program)) return false;
    CKey key;
    if (!key.CreateKey(KeyOf(program).c_str())) return false;
    // The writes stop at the first that fails, so a false return may leave earlier values already
    // updated.
    return key.WriteString("LastUse", NowText()) && key.WriteText("Profile", profile) &&
           key.WriteString("Reason", reason);
}

std::vector<ProgramProfile> ProgramProfiles() {
    std::vector<ProgramProfile> out;
    platform::IRegistry& registry = platform::Registry();
    platform::RegKey apps = nullptr;
    if (registry.OpenKey(kApplicationsKeyPath, &apps) != platform::kRegSuccess) return out;
    for (std::uint32_t i = 0;; ++i) {
        char name[kMaxProgramName + 56];
        // EnumKey gets the size by pointer, so it is set to the full buffer again for each key.
        std::uint32_t size = sizeof name;
        if (registry.EnumKey(apps, i, name, &size) != platform::kRegSuccess) break;
        ProgramProfile p;
        p.program = name;
        CKey key;
        // A key that cannot be opened is still listed, with its name and empty texts.
        if (key.OpenExistingKey(KeyOf(p.program).c_str())) {
            p.compatibility = Text(key, "Compatibility");
            p.lastUse = Text(key, "LastUse");
            p.profile = Text(key, "Profile");
            p.reason = Text(key, "Reason");
        }
        out.push_back(std::move(p));
    }
    registry.CloseKey(apps);
    return out;
}

bool SetProgramOverride(const std::string& program, std::optional<ECompatibility> compatibility) {
    if (!IsProgramName(program)) return false;
    CKey key;
    if (!compatibility) {
        // Without a key there is no override to remove, and opening rather than creating avoids
        // making an empty one.
        if (!key.OpenExistingKey(KeyOf(program).c_str())) return true;
        std::string stored;
        return !key.ReadString("Compatibility", &stored) || key.DeleteValue("Compatibility");
    }
    return key.CreateKey(KeyOf(program).c_str()) &&
           key.WriteText("Compatibility", CompatibilityName(*compatibility));
}
