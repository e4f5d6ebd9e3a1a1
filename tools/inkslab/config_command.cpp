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
#include "config/load_settings.h"
#include "config/stored_key.h"
#include "core/driver_state.h"
#include "core/protocol_modes.h"
#include "decoding/key_masks.h"
#include "inkslab/command.h"
#include "platform/settings_file.h"

namespace {

constexpr const char kUsage[] =
    "usage: inkslab config [--registry FILE] COMMAND\n"
    "\n"
    "Reads and writes the driver's settings (HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab\n"
    "in the registry file).\n"
    "\n"
    "commands:\n"
    "  show                      the settings exactly as a library load fills them,\n"
    "                            one '<field> <value>' line each, then where each\n"
    "                            value came from\n"
    "  set NAME VALUE [--type sz|dword|binary]\n"
    "                            store a value (sz, text, by default; dword: a\n"
    "                            number; binary: hex bytes, e.g. 01,02,ff)\n"
    "  unset NAME                remove a value\n"
    "  set-key HEX               store the pad's 5-byte device key (10 hex digits) as\n"
    "                            PadSKey, masked as the driver expects\n"
    "  path                      print the registry file in use\n"
    "\n"
    "options:\n"
    "  --registry FILE           use this registry file instead of $INKSLAB_REGISTRY,\n"
    "                            else $XDG_CONFIG_HOME/inkslab/registry.reg, else\n"
    "                            ~/.config/inkslab/registry.reg\n"
    "  --help                    this text\n"
    "\n"
    "Settings are read once, when the driver loads. Exit status: 0 done; 1 the\n"
    "registry file could not be read or written (the reason on standard error);\n"
    "2 bad usage.\n";

constexpr const char kName[] = "inkslab config";

// Exit status of a registry file that cannot be read or written.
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
std::string WriteError(platform::ISettingsFile& store, const std::string& what) {
    std::string why = store.LastError();
    const std::string prefix = store.File() + ": ";
    if (why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());  // named once
    return "cannot " + what + " in " + store.File() + (why.empty() ? "" : ": " + why);
}

// CKey makes the settings key, then opens it; the open's failure hides the
// reason the key could not be made, so ask for it once more.
int FailNoKey(platform::ISettingsFile& store) {
    platform::RegKey k = nullptr;
    if (store.CreateKey(kSettingsKeyPath, &k) == platform::kRegSuccess) store.CloseKey(k);
    return Fail(WriteError(store, "open the settings key"));
}

int Show(platform::ISettingsFile& store) {
    DriverState state{};  // zero, as at a fresh load
    LoadSettings(&state);
    std::printf("nProtocolMode %d\n", static_cast<int>(state.nProtocolMode));
    std::printf("nPressureThreshold %d\n", static_cast<int>(state.nPressureThreshold));
    std::printf("nSumLen %d\n", static_cast<int>(state.nSumLen));
    std::printf("nPortNumber %d\n", static_cast<int>(state.nPortNumber));
    std::printf("nPortSpeed %u\n", static_cast<unsigned>(state.nPortSpeed));

    std::printf("\nregistry file: %s\n", store.File().empty() ? "(none)" : store.File().c_str());
    // Why the file does not read, whether or not the key could be opened.
    const std::string trouble = store.FileTrouble();
    CKey key;
    if (!key.IsOpen()) {
        std::printf("the settings key could not be opened%s%s%s: every value is its default\n",
                    trouble.empty() ? "" : " (", trouble.c_str(), trouble.empty() ? "" : ")");
    } else if (!trouble.empty()) {
        std::printf("warning: %s: the values on those lines are not read\n", trouble.c_str());
    }
    auto origin = [&](const char* field, const char* name) {
        std::string text;
        if (key.ReadString(name, &text))
            std::printf("%-19s from %s = \"%s\"\n", field, name, text.c_str());
        else
            std::printf("%-19s from %s (not set: default)\n", field, name);
    };
    origin("nProtocolMode", "protocolMode");
    const SettingsFamily* family = ProtocolModeOf(state.nProtocolMode).settings;
    if (!family) {
        std::printf("protocol mode %d reads no other setting: the other fields stay 0\n",
                    static_cast<int>(state.nProtocolMode));
        return 0;
    }
    origin("nPressureThreshold", family->pressureThreshold);
    origin("nSumLen", family->sumLen);
    origin("nPortNumber", family->portName);
    origin("nPortSpeed", family->portSpeed);
    std::printf("pressure thresholds are 1, 5, 15 or 30 (else 5); averaging lengths 19, 14, 8\n"
                "or 4 (else 4); the port number is the last character of the port name\n");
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
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            return Usage("unknown option '" + arg + "'");
        } else {
            words.push_back(arg);
        }
    }
    if (registry && registry->empty()) return Usage("--registry needs a file name");
    if (words.empty()) return Usage("no command given");
    const std::string command = words[0];
    auto expect = [&](std::size_t n) { return words.size() == n + 1; };
    if (typeGiven && command != "set") return Usage("--type belongs to 'set'");

    const std::unique_ptr<platform::ISettingsFile> file =
        platform::OpenSettingsFile(registry.value_or(""));
    platform::ISettingsFile& store = *file;
    platform::InstallRegistry(&store);
    struct Uninstall {
        ~Uninstall() { platform::InstallRegistry(nullptr); }
    } uninstall;

    if (command == "path") {
        if (!expect(0)) return Usage("'path' takes no arguments");
        if (store.File().empty()) return Fail("no registry file: set INKSLAB_REGISTRY or HOME");
        std::printf("%s\n", store.File().c_str());
        return 0;
    }
    if (command == "show") {
        if (!expect(0)) return Usage("'show' takes no arguments");
        return Show(store);
    }
    if (command == "set") {
        if (!expect(2)) return Usage("usage: set NAME VALUE [--type sz|dword|binary]");
        const std::string& name = words[1];
        const std::string& value = words[2];
        if (name.empty()) return Usage("the value name is empty");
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
            ok = store.OpenKey(kSettingsKeyPath, &k) == platform::kRegSuccess &&
                 store.SetValue(k, name.c_str(), platform::kRegDword, le, 4) ==
                     platform::kRegSuccess;
            if (k) store.CloseKey(k);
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
        if (!key.DeleteValue(words[1].c_str())) {
            std::string why = store.LastError();
            if (why.empty()) return Fail(words[1] + " is not set");
            return Fail(WriteError(store, "remove " + words[1]));
        }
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
