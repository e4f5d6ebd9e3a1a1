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
#include "decoding/key_masks.h"
#include "inkslab/app_profiles.h"
#include "inkslab/command.h"
#include "inkslab/config_show.h"
#include "inkslab/setting_rules.h"
#include "inkslab/setting_values.h"
#include "inkslab/tool_registry.h"

namespace {

constexpr const char kUsage[] =
    "usage: inkslab config [--registry FILE] COMMAND\n"
    "\n"
    "Reads and writes the driver's settings (HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab:\n"
    "on Linux in the registry file, on Windows in the registry).\n"
    "\n"
    "commands:\n"
    "  show                      the settings exactly as a library load fills them,\n"
    "                            one '<field> <value>' line each, then every setting\n"
    "                            the driver reads in that protocol mode and where its\n"
    "                            value came from (stored, or the default)\n"
    "  set NAME VALUE [--type sz|dword|binary] [--force]\n"
    "                            store a value (sz, text, by default; dword: a\n"
    "                            number; binary: hex bytes, e.g. 01,02,ff). A name\n"
    "                            the driver does not read, or a value it would not\n"
    "                            take, is refused with the reason and nothing is\n"
    "                            stored; a protocol mode other than 0 to 3 is stored\n"
    "                            only with --force\n"
    "  unset NAME                remove a value\n"
    "  set-key HEX               store the pad's 5-byte device key (10 hex digits) as\n"
    "                            PadSKey, masked as the driver expects\n"
    "  path                      print the registry file in use (on Windows the key)\n"
    "  app NAME PROFILE          give the program (its file name, e.g. gimp.exe) a\n"
    "                            profile of its own: classic, standard or auto;\n"
    "                            app NAME --clear removes it (see inkslab apps)\n"
    "\n"
    "options:\n"
    "  --registry FILE           (Linux) use this registry file instead of\n"
    "                            $INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/\n"
    "                            registry.reg, else ~/.config/inkslab/registry.reg\n"
    "  --help                    this text\n"
    "\n"
    "The settings the driver reads (names in any letter case), and what each takes:\n";

// After the settings.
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

int Usage(const std::string& message) {
    return Fail(message + " (see inkslab config --help)", kExitUsage);
}

// The reason a write through CKey failed, from the store.
std::string WriteError(CToolRegistry& store, const std::string& what) {
    std::string why = store.LastError();
    const std::string prefix = store.Where() + ": ";
    if (why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());  // named once
    return "cannot " + what + " in " + store.Where() + (why.empty() ? "" : ": " + why);
}

// CKey makes the settings key, then opens it; the open's failure hides the
// reason the key could not be made, so ask for it once more.
int FailNoKey(CToolRegistry& store) {
    platform::RegKey k = nullptr;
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
    EValueForm form = EValueForm::Text;
    if (type == "dword")
        form = EValueForm::Dword;
    else if (type == "binary")
        form = EValueForm::Binary;
    else if (type != "sz")
        return Usage("unknown type '" + type + "' (sz, dword or binary)");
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
    std::string type = "sz";
    bool typeGiven = false;
    bool force = false;
    std::vector<std::string> words;  // the command and its arguments
};

// -1: parsed; else the exit status (--help, or a usage error said).
int ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(SettingRulesHelp().c_str(), stdout);
            std::fputs(kUsageEnd, stdout);
            return 0;
        }
        if (arg == "--registry" || arg == "--type") {
            if (i + 1 >= argc) return Usage(arg + " needs a value");
            (arg == "--registry" ? o->registry.emplace() : o->type) = argv[++i];
            o->typeGiven |= arg == "--type";
        } else if (arg == "--force") {
            o->force = true;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 &&
                   !(arg == "--clear" && !o->words.empty() && o->words[0] == "app")) {
            return Usage("unknown option '" + arg + "'");
        } else {
            o->words.push_back(arg);
        }
    }
    if (o->words.empty()) return Usage("no command given");
    if (o->typeGiven && o->words[0] != "set") return Usage("--type belongs to 'set'");
    if (o->force && o->words[0] != "set") return Usage("--force belongs to 'set'");
    return -1;
}

}  // namespace

int RunConfig(int argc, char** argv) {
    Options o;
    if (const int rc = ParseOptions(argc, argv, &o); rc >= 0) return rc;
    const std::string& command = o.words[0];
    const std::size_t args = o.words.size() - 1;

    std::string error;
    std::unique_ptr<CToolRegistry> installed = InstallToolRegistry(o.registry, &error);
    if (!installed) return Usage(error);
    CToolRegistry& store = *installed;

    if (command == "app") return RunConfigApp(store, o.words);
    if (command == "path") {
        if (args != 0) return Usage("'path' takes no arguments");
        if (store.Where().empty()) return Fail("no registry file: set INKSLAB_REGISTRY or HOME");
        std::printf("%s\n", store.Where().c_str());
        return 0;
    }
    if (command == "show") {
        if (args != 0) return Usage("'show' takes no arguments");
        return ShowSettings(store);
    }
    if (command == "set") {
        if (args != 2) return Usage("usage: set NAME VALUE [--type sz|dword|binary] [--force]");
        return Set(store, o.words[1], o.words[2], o.type, o.force);
    }
    if (command == "unset") {
        if (args != 1) return Usage("usage: unset NAME");
        return Unset(store, o.words[1]);
    }
    if (command == "set-key") {
        if (args != 1) return Usage("usage: set-key HEX (10 hex digits)");
        return SetKey(store, o.words[1]);
    }
    return Usage("unknown command '" + command + "'");
}

namespace {
const InkslabCommandRegistration s_config({"config", "show and change the driver's settings",
                                           RunConfig});
}  // namespace
