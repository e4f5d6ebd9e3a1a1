// inkslab config: shows the settings a library load fills in, and writes
// registry values in the forms the driver reads, refusing what it would not
// take (setting_rules.h).
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/pad_service_report.h"
#include "config/key.h"
#include "config/stored_key.h"
#include "core/key_masks.h"
#include "inkslab/app_profiles.h"
#include "inkslab/command.h"
#include "inkslab/config_show.h"
#include "inkslab/setting_rules.h"
#include "inkslab/setting_values.h"
#include "inkslab/tool_registry.h"

namespace {

constexpr const char kDescription[] =
    "Reads and writes the driver's settings (HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab:\n"
    "on Linux in the registry file, on Windows in the registry).";

// After the commands: the settings (setting_rules.h), then this.
constexpr const char kSettingsHeading[] =
    "The settings the driver reads (names in any letter case), and what each takes:\n";
constexpr const char kUsageEnd[] =
    "\n"
    "Each protocol mode reads one family of pressure threshold, averaging length,\n"
    "port and speed: the plain names in modes 0 and 3, the names with \"bs\" in\n"
    "mode 1, those with \"e\" in mode 2.\n"
    "\n"
    "An application reads the settings when it loads the driver. A running pad\n"
    "service is told of a new (or removed) value it reads, the pad's and mouse\n"
    "mode's, and takes it at once; one that is not running is not started.\n"
    "Exit status: 0 done; 1 the registry could not be read or written (the\n"
    "reason on standard error); 2 bad usage, or a value refused.\n";

constexpr const char kName[] = "inkslab config";

// Exit status of a registry that cannot be read or written.
constexpr int kExitStore = 1;

int Fail(const std::string& message, int code = kExitStore) {
    std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
    return code;
}

int Usage(const std::string& message) { return tools::UsageError(kName, message); }

// The reason a write through CKey failed, from the store.
std::string WriteError(CToolRegistry& store, const std::string& what) {
    std::string why = store.LastError();
    const std::string prefix = store.Where() + ": ";
    // LastError may itself begin with the place. With "a.reg" as the place and "a.reg: denied" as
    // the error, the prefix goes and the message ends in "in a.reg: denied".
    if (why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());  // named once
    return "cannot " + what + " in " + store.Where() + (why.empty() ? "" : ": " + why);
}

// CKey makes the settings key, then opens it; the open's failure hides the
// reason the key could not be made, so ask for it once more.
int FailNoKey(CToolRegistry& store) {
    platform::RegKey k = nullptr;
    // Called for the error it leaves in the store, which WriteError reads next. Should the key be
    // made this time, its handle is closed and the command still fails, since the caller's CKey is
    // not open.
    if (store.Registry().CreateKey(kSettingsKeyPath, &k) == platform::kRegSuccess)
        store.Registry().CloseKey(k);
    return Fail(WriteError(store, "open the settings key"));
}

// The value in the form --type names, as the registry stores it.
int Write(CToolRegistry& store, const std::string& name, const std::string& value,
          EValueForm form) {
    CKey key;
    if (!key.IsOpen()) return FailNoKey(store);
    BOOL ok = 0;
    if (form == EValueForm::Text) {
        ok = key.WriteText(name.c_str(), value.c_str());
    } else if (form == EValueForm::Binary) {
        const auto bytes = ParseHexBytes(value);
        if (!bytes) return Usage("'" + value + "' is not hex bytes (e.g. 01,02,ff)");
        ok = key.WriteBinary(name.c_str(), bytes->data(), static_cast<DWORD>(bytes->size()));
    } else {
        const auto n = ParseDword(value);
        if (!n) return Usage("'" + value + "' is not a 32-bit number");
        const BYTE le[4] = {BYTE(*n), BYTE(*n >> 8), BYTE(*n >> 16), BYTE(*n >> 24)};
        // CKey stores no DWORD form; this one goes to the registry as such.
        platform::RegKey k = nullptr;
        platform::IRegistry& reg = store.Registry();
        ok = reg.OpenKey(kSettingsKeyPath, &k) == platform::kRegSuccess &&
             reg.SetValue(k, name.c_str(), platform::kRegDword, le, 4) == platform::kRegSuccess;
        if (k) reg.CloseKey(k);
    }
    if (!ok) return Fail(WriteError(store, "store " + name));
    return 0;
}

// The pad service reads the pad's settings and mouse mode's for every
// application: a running one takes a new value at once (it moves to a new
// port, turns mouse mode on or off); one that is not running is not started.
void TellPadServiceIfItReads(const std::string& name) {
    const SettingRule* rule = FindSettingRule(name);
    if (rule != nullptr && PadServiceReads(*rule)) TellPadServiceOfNewSettings();
}

int Set(CToolRegistry& store, const std::string& name, const std::string& value,
        const std::string& type, bool force) {
    if (name.empty()) return Usage("the value name is empty");
    const EValueForm form = type == "dword"    ? EValueForm::Dword
                            : type == "binary" ? EValueForm::Binary
                                               : EValueForm::Text;
    const SettingVerdict verdict = CheckSetting(name, value, form);
    switch (verdict.kind) {
        case SettingVerdict::EKind::Refuse:
            return Fail(verdict.reason + "; nothing stored", kExitUsage);
        case SettingVerdict::EKind::NeedsForce:
            if (!force) return Fail(verdict.reason + "; --force stores it anyway", kExitUsage);
            std::fprintf(stderr, "%s: warning: %s\n", kName, verdict.reason.c_str());
            break;
        case SettingVerdict::EKind::Store: break;
    }
    const int rc = Write(store, name, verdict.value, form);
    if (rc == 0) TellPadServiceIfItReads(name);
    return rc;
}

int Unset(CToolRegistry& store, const std::string& name) {
    CKey key;
    if (!key.IsOpen()) return FailNoKey(store);
    std::uint32_t size = 0;
    platform::RegKey k = nullptr;
    platform::IRegistry& reg = store.Registry();
    const bool present =
        reg.OpenKey(kSettingsKeyPath, &k) == platform::kRegSuccess &&
        reg.QueryValue(k, name.c_str(), nullptr, nullptr, &size) == platform::kRegSuccess;
    if (k) reg.CloseKey(k);
    if (!present) return Fail(name + " is not set");
    if (!key.DeleteValue(name.c_str())) return Fail(WriteError(store, "remove " + name));
    TellPadServiceIfItReads(name);
    return 0;
}

int SetKey(CToolRegistry& store, const std::string& hex) {
    const auto bytes = ParseHexBytes(hex);
    if (!bytes || bytes->size() != kKeyLength)
        return Usage("the device key is 10 hex digits, e.g. 0123456789");
    BYTE stored[kKeyLength];
    ApplyRegistryMask(bytes->data(), stored, kKeyLength);
    CKey key;
    if (!key.IsOpen()) return FailNoKey(store);
    if (!key.WriteBinary(kStoredKeyValueName, stored, kKeyLength))
        return Fail(WriteError(store, std::string("store ") + kStoredKeyValueName));
    return 0;
}

struct Options {
    std::optional<std::string> registry;
    std::string type = "sz";         // set --type
    bool force = false;              // set --force
    bool clear = false;              // app --clear
    std::vector<std::string> words;  // the command's arguments
};

void Declare(tools::CCommandLine& line, Options* o) {
    line.Text("--registry", &o->registry, "FILE",
              "(Linux) use this registry file instead of\n"
              "$INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/\n"
              "registry.reg, else ~/.config/inkslab/registry.reg");
    line.Command("show", "",
                 "the settings exactly as a library load fills them,\n"
                 "one '<field> <value>' line each, then every setting\n"
                 "the driver reads in that protocol mode and where its\n"
                 "value came from (stored, or the default)");
    tools::CCommandLine& set = line.Command("set", "NAME VALUE [--type sz|dword|binary] [--force]",
                                            "store a value (sz, text, by default; dword: a\n"
                                            "number; binary: hex bytes, e.g. 01,02,ff). A name\n"
                                            "the driver does not read, or a value it would not\n"
                                            "take, is refused with the reason and nothing is\n"
                                            "stored; a protocol mode other than 0 to 3 is stored\n"
                                            "only with --force");
    set.Words("NAME VALUE", &o->words);
    set.Word("--type", &o->type, {"sz", "dword", "binary"}, "TYPE",
             "how the value is stored: sz, text (the default);\n"
             "dword, a number; binary, hex bytes such as 01,02,ff");
    set.Flag("--force", &o->force, "store a protocol mode other than 0 to 3");
    line.Command("unset", "NAME", "remove a value").Words("NAME", &o->words);
    line.Command("set-key", "HEX",
                 "store the pad's 5-byte device key (10 hex digits) as\n"
                 "PadSKey, masked as the driver expects")
        .Words("HEX", &o->words);
    line.Command("path", "", "print the registry file in use (on Windows the key)");
    tools::CCommandLine& app = line.Command("app", "NAME PROFILE",
                                            "give the program (its file name, e.g. gimp.exe) a\n"
                                            "profile of its own: classic, standard or auto;\n"
                                            "app NAME --clear removes it (see inkslab apps)");
    app.Words("NAME PROFILE", &o->words);
    app.Flag("--clear", &o->clear, "remove the program's own profile");
    line.Footer(kSettingsHeading + SettingRulesHelp() + kUsageEnd);
}

// The command chosen, its words counted.
int RunCommand(CToolRegistry& store, const std::string& command, const Options& o) {
    const std::size_t args = o.words.size();
    if (command == "app") return RunConfigApp(store, o.words, o.clear);
    if (command == "path") {
        if (store.Where().empty()) return Fail("no registry file: set INKSLAB_REGISTRY or HOME");
        std::printf("%s\n", store.Where().c_str());
        return 0;
    }
    if (command == "show") return ShowSettings(store);
    if (command == "set") {
        if (args != 2) return Usage("usage: set NAME VALUE [--type sz|dword|binary] [--force]");
        return Set(store, o.words[0], o.words[1], o.type, o.force);
    }
    if (command == "unset") {
        if (args != 1) return Usage("usage: unset NAME");
        return Unset(store, o.words[0]);
    }
    if (args != 1) return Usage("usage: set-key HEX (10 hex digits)");
    return SetKey(store, o.words[0]);
}

}  // namespace

int RunConfig(int argc, const char* const* argv) {
    Options o;
    tools::CCommandLine line(kName, "inkslab config [--registry FILE] COMMAND", kDescription, 28);
    Declare(line, &o);
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    const std::string command = line.Chosen();
    if (command.empty()) return Usage("no command given");

    std::string error;
    std::unique_ptr<CToolRegistry> installed = InstallToolRegistry(o.registry, &error);
    if (!installed) return Usage(error);
    return RunCommand(*installed, command, o);
}

namespace {
// Constructed at start-up, which makes the command known to main. The subcommand's name arrives as
// argv[0], so RunConfig starts at argument 1.
const InkslabCommandRegistration s_config({"config", "show and change the driver's settings",
                                           RunConfig});
}  // namespace
