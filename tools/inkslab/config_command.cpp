// inkslab config: shows the settings a library load fills in, and writes
// registry values in the forms the driver reads.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/key_hex.h"
#include "config/key.h"
#include "config/line_speed.h"
#include "config/load_settings.h"
#include "config/setting_defaults.h"
#include "config/stored_key.h"
#include "core/driver_state.h"
#include "core/protocol_modes.h"
#include "decoding/key_masks.h"
#include "inkslab/app_profiles.h"
#include "inkslab/command.h"
#include "inkslab/named_levels.h"
#include "inkslab/tool_registry.h"
#include "platform/port_names.h"

namespace {

constexpr const char kUsage[] =
    "usage: inkslab config [--registry FILE] COMMAND\n"
    "\n"
    "Reads and writes the driver's settings (HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab:\n"
    "on Linux in the registry file, on Windows in the registry).\n"
    "\n"
    "commands:\n"
    "  show                      the settings exactly as a library load fills them,\n"
    "                            one '<field> <value>' line each, then where each\n"
    "                            value came from\n"
    "  set NAME VALUE [--type sz|dword|binary]\n"
    "                            store a value (sz, text, by default; dword: a\n"
    "                            number; binary: hex bytes, e.g. 01,02,ff). The\n"
    "                            pressure thresholds and averaging lengths also\n"
    "                            take their level names (see below)\n"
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
    "Levels: pressure thresholds (lPresureTreshold, bslPresureTreshold,\n"
    "elPresureTreshold) are 1 Hoch, 5 Normal, 15 Gering or 30 Niedrig; averaging\n"
    "lengths (SumLen, bsSumLen, eSumLen) 19 H\xC3\xB6"
    "chste, 14 Hoch, 8 Mild or 4 Exakt.\n"
    "The driver takes any other value as Normal or Exakt. Port names (PortNr,\n"
    "bsPortNumber, ePortNumber) are COM1 to COM256; the driver reads any other as\n"
    "COM1. Port speeds (PortSpeed, bsPortSpeed, ePortSpeed) are whole numbers of\n"
    "bits per second from 1 to 2147483647; set refuses any other.\n"
    "\n"
    "Settings are read once, when the driver loads. Exit status: 0 done; 1 the\n"
    "registry could not be read or written (the reason on standard error);\n"
    "2 bad usage.\n";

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

// Hex digits in pairs; blanks, commas, colons and dashes may separate bytes.
std::optional<std::vector<BYTE>> ParseHexBytes(const std::string& text) {
    std::vector<BYTE> out;
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ':' || c == '-') {
            if (high >= 0) return std::nullopt;  // half a byte
            continue;
        }
        int v = tools::HexDigit(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<BYTE>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

// Whether the value name is one family's port speed or port name (the
// registry finds value names in any letter case).
bool IsSettingOf(const std::string& name, const char* SettingsFamily::*field) {
    for (int mode = 0; mode <= 3; ++mode) {
        const SettingsFamily* family = ProtocolModeOf(mode).settings;
        if (family && SameName(name, family->*field)) return true;
    }
    return false;
}

// Decimal (optionally negative) or 0x hex, as a 32-bit word.
std::optional<std::uint32_t> ParseDword(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    bool negative = text[0] == '-';
    if (negative) ++i;
    unsigned base = 10;
    if (!negative && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        int d = tools::HexDigit(text[i]);
        if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
        v = v * base + static_cast<unsigned>(d);
        if (v > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return std::nullopt;
    }
    return static_cast<std::uint32_t>(negative ? (0 - v) : v);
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

// A field whose setting has named levels carries the level's name.
void PrintField(const char* field, std::int32_t value, const char* valueName) {
    std::printf("%s %d", field, static_cast<int>(value));
    if (const LevelSet* set = valueName ? LevelSetOf(valueName) : nullptr)
        if (const NamedLevel* level = LevelOfValue(*set, value))
            std::printf(" (%s)", LevelName(*level).c_str());
    std::printf("\n");
}

// A stored value as a .reg export writes it: "text", dword:0000000f, hex:01,02.
std::string StoredForm(std::uint32_t type, const std::string& bytes) {
    char buf[16];
    if (type == platform::kRegSz) return "\"" + bytes.substr(0, bytes.find('\0')) + "\"";
    if (type == platform::kRegDword && bytes.size() == 4) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
        std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v));
        return std::string("dword:") + buf;
    }
    std::string out = "hex";
    if (type != platform::kRegBinary) {
        std::snprintf(buf, sizeof buf, "(%x)", static_cast<unsigned>(type));
        out += buf;
    }
    out += ":";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%02x", i ? "," : "",
                      static_cast<unsigned char>(bytes[i]));
        out += buf;
    }
    return out;
}

// The value as stored, with its type; false when there is none.
bool ReadStored(platform::RegKey key, const char* name, std::string* form) {
    platform::IRegistry& reg = platform::Registry();
    std::uint32_t type = 0, size = 0;
    if (!key || reg.QueryValue(key, name, &type, nullptr, &size) != platform::kRegSuccess)
        return false;
    std::string bytes(size, '\0');
    if (size && reg.QueryValue(key, name, &type, reinterpret_cast<std::uint8_t*>(bytes.data()),
                               &size) != platform::kRegSuccess)
        return false;
    bytes.resize(size);
    *form = StoredForm(type, bytes);
    return true;
}

int Show(CToolRegistry& store) {
    DriverState state{};  // zero, as at a fresh load
    LoadSettings(&state);
    const SettingsFamily* family = ProtocolModeOf(state.nProtocolMode).settings;
    PrintField("nProtocolMode", state.nProtocolMode, nullptr);
    PrintField("nPressureThreshold", state.nPressureThreshold,
               family ? family->pressureThreshold : nullptr);
    PrintField("nSumLen", state.nSumLen, family ? family->sumLen : nullptr);
    PrintField("nPortNumber", state.nPortNumber, nullptr);
    std::printf("nPortSpeed %u\n", static_cast<unsigned>(state.nPortSpeed));

    const std::string where = store.Where();
    std::printf("\n%s: %s\n", store.Kind(), where.empty() ? "(none)" : where.c_str());
    // Why the file does not read, whether or not the key could be opened.
    const std::string trouble = store.FileTrouble();
    CKey key;
    if (!key.IsOpen()) {
        std::printf("the settings key could not be opened%s%s%s: every value is its default\n",
                    trouble.empty() ? "" : " (", trouble.c_str(), trouble.empty() ? "" : ")");
    } else if (!trouble.empty()) {
        std::printf("warning: %s: the values on those lines are not read\n", trouble.c_str());
    }
    platform::RegKey raw = nullptr;
    if (store.Registry().OpenKey(kSettingsKeyPath, &raw) != platform::kRegSuccess) raw = nullptr;
    auto origin = [&](const char* field, const char* name) {
        std::string form;
        if (ReadStored(raw, name, &form))
            std::printf("%-19s from %s = %s\n", field, name, form.c_str());
        else
            std::printf("%-19s from %s (not set: default)\n", field, name);
    };
    struct Close {
        platform::RegKey k;
        ~Close() {
            if (k) platform::Registry().CloseKey(k);
        }
    } closeRaw{raw};
    const std::string log = TraceFileSetting();
    std::printf("diagnostic log: %s\n", log.empty()
                                            ? "off (set TraceFile to a file; inkslab log prints it)"
                                            : (log + " (inkslab log prints it)").c_str());
    origin("nProtocolMode", "protocolMode");
    if (!family) {
        std::printf("protocol mode %d reads no other setting: the other fields stay 0\n",
                    static_cast<int>(state.nProtocolMode));
        return 0;
    }
    origin("nPressureThreshold", family->pressureThreshold);
    origin("nSumLen", family->sumLen);
    origin("nPortNumber", family->portName);
    origin("nPortSpeed", family->portSpeed);
    std::printf(
        "pressure thresholds are %s (else 5);\naveraging lengths %s (else 4);\n"
        "port names are COM1 to COM256 (else COM1)\n",
        LevelList(*LevelSetOf("lPresureTreshold")).c_str(),
        LevelList(*LevelSetOf("SumLen")).c_str());
    return 0;
}

}  // namespace

int RunConfig(int argc, char** argv) {
    std::optional<std::string> registry;
    std::string type = "sz";
    bool typeGiven = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--registry" || arg == "--type") {
            if (i + 1 >= argc) return Usage(arg + " needs a value");
            (arg == "--registry" ? registry.emplace() : type) = argv[++i];
            typeGiven |= arg == "--type";
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 &&
                   !(arg == "--clear" && !words.empty() && words[0] == "app")) {
            return Usage("unknown option '" + arg + "'");
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) return Usage("no command given");
    const std::string command = words[0];
    auto expect = [&](std::size_t n) { return words.size() == n + 1; };
    if (typeGiven && command != "set") return Usage("--type belongs to 'set'");

    std::string error;
    std::unique_ptr<CToolRegistry> installed = InstallToolRegistry(registry, &error);
    if (!installed) return Usage(error);
    CToolRegistry& store = *installed;

    if (command == "app") return RunConfigApp(store, words);
    if (command == "path") {
        if (!expect(0)) return Usage("'path' takes no arguments");
        if (store.Where().empty()) return Fail("no registry file: set INKSLAB_REGISTRY or HOME");
        std::printf("%s\n", store.Where().c_str());
        return 0;
    }
    if (command == "show") {
        if (!expect(0)) return Usage("'show' takes no arguments");
        return Show(store);
    }
    if (command == "set") {
        if (!expect(2)) return Usage("usage: set NAME VALUE [--type sz|dword|binary]");
        const std::string& name = words[1];
        std::string value = words[2];
        if (name.empty()) return Usage("the value name is empty");
        if (IsSettingOf(name, &SettingsFamily::portSpeed) && type != "binary") {
            // A dword is checked by its number, a text as the driver reads it.
            const auto number = type == "dword" ? ParseDword(value) : std::nullopt;
            const bool ok = type == "dword" ? number && *number >= 1 && *number <= kMaxLineSpeed
                                            : LineSpeedOf(value.c_str()) != 0;
            if (!ok)
                return Usage("'" + value + "' is no line speed for " + name +
                             ": a whole number of bits per second from 1 to 2147483647");
        }
        if (IsSettingOf(name, &SettingsFamily::portName) && type == "sz" &&
            !platform::ComPortNumber(value.c_str()))
            std::fprintf(stderr,
                         "%s: note: %s is no port from COM1 to COM256: the driver uses "
                         "COM1\n",
                         kName, value.c_str());
        if (const LevelSet* set = LevelSetOf(name.c_str()); set && type != "binary") {
            auto number = ParseDword(value);
            if (const NamedLevel* level = FindLevelByName(*set, value)) {
                value = std::to_string(level->value);
            } else if (!number) {
                return Usage("'" + value + "' is neither a number nor a level of " + name + " (" +
                             LevelList(*set) + ")");
            } else if (!LevelOfValue(*set, static_cast<std::int32_t>(*number))) {
                std::fprintf(stderr, "%s: note: %s is no level of %s (%s): the driver uses %d\n",
                             kName, value.c_str(), name.c_str(), LevelList(*set).c_str(),
                             static_cast<int>(set->fallback));
            }
        }
        CKey key;
        if (!key.IsOpen()) return FailNoKey(store);
        BOOL ok = 0;
        if (type == "sz") {
            ok = key.WriteText(name.c_str(), value.c_str());
        } else if (type == "binary") {
            auto bytes = ParseHexBytes(value);
            if (!bytes) return Usage("'" + value + "' is not hex bytes (e.g. 01,02,ff)");
            ok = key.WriteBinary(name.c_str(), bytes->data(), static_cast<DWORD>(bytes->size()));
        } else if (type == "dword") {
            auto n = ParseDword(value);
            if (!n) return Usage("'" + value + "' is not a 32-bit number");
            const BYTE le[4] = {BYTE(*n), BYTE(*n >> 8), BYTE(*n >> 16), BYTE(*n >> 24)};
            // CKey stores no DWORD form; this one goes to the registry as such.
            platform::RegKey k = nullptr;
            platform::IRegistry& reg = store.Registry();
            ok = reg.OpenKey(kSettingsKeyPath, &k) == platform::kRegSuccess &&
                 reg.SetValue(k, name.c_str(), platform::kRegDword, le, 4) == platform::kRegSuccess;
            if (k) reg.CloseKey(k);
            if (ok)
                std::fprintf(stderr,
                             "%s: note: the driver reads its settings as text; it does not "
                             "read a REG_DWORD as its number\n",
                             kName);
        } else {
            return Usage("unknown type '" + type + "' (sz, dword or binary)");
        }
        if (!ok) return Fail(WriteError(store, "store " + name));
        return 0;
    }
    if (command == "unset") {
        if (!expect(1)) return Usage("usage: unset NAME");
        CKey key;
        if (!key.IsOpen()) return FailNoKey(store);
        std::uint32_t size = 0;
        platform::RegKey k = nullptr;
        platform::IRegistry& reg = store.Registry();
        const bool present =
            reg.OpenKey(kSettingsKeyPath, &k) == platform::kRegSuccess &&
            reg.QueryValue(k, words[1].c_str(), nullptr, nullptr, &size) == platform::kRegSuccess;
        if (k) reg.CloseKey(k);
        if (!present) return Fail(words[1] + " is not set");
        if (!key.DeleteValue(words[1].c_str()))
            return Fail(WriteError(store, "remove " + words[1]));
        return 0;
    }
    if (command == "set-key") {
        if (!expect(1)) return Usage("usage: set-key HEX (10 hex digits)");
        auto bytes = ParseHexBytes(words[1]);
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
    return Usage("unknown command '" + command + "'");
}

namespace {
const InkslabCommandRegistration s_config({"config", "show and change the driver's settings",
                                           RunConfig});
}  // namespace
