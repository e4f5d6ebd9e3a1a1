#include "inkslab/config_show.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "config/key.h"
#include "config/load_settings.h"
#include "config/port_setting.h"
#include "config/setting_defaults.h"
#include "core/driver_state.h"
#include "core/key_masks.h"
#include "core/protocol_modes.h"
#include "inkslab/named_levels.h"
#include "inkslab/setting_rules.h"
#include "inkslab/tool_registry.h"

namespace {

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
        for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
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

struct Stored {
    std::uint32_t type = 0;
    std::string bytes;
};

// The value as stored, with its type; false when there is none.
bool ReadStored(platform::RegKey key, const char* name, Stored* stored) {
    platform::IRegistry& reg = platform::Registry();
    std::uint32_t size = 0;
    if (!key || reg.QueryValue(key, name, &stored->type, nullptr, &size) != platform::kRegSuccess)
        return false;
    stored->bytes.assign(size, '\0');
    if (size && reg.QueryValue(key, name, &stored->type,
                               reinterpret_cast<std::uint8_t*>(stored->bytes.data()),
                               &size) != platform::kRegSuccess)
        return false;
    stored->bytes.resize(size);
    return true;
}

// What the driver takes when nothing is stored.
std::string WhenUnset(const SettingRule& rule) {
    if (rule.whenUnset) return rule.whenUnset;
    const SettingDefault* d = FindSettingDefault(rule.name);
    if (d == nullptr) return "none";
    return "default " + (d->kind == VT_BSTR ? "\"" + std::string(d->textValue) + "\""
                                            : std::to_string(d->intValue));
}

// How a stored value reads, where the stored form alone does not say it.
std::string StoredNote(const SettingRule& rule, const PortSetting& port) {
    if (port.valueName && std::string(port.valueName) == rule.name && port.number == 0)
        return " (not a port name: no port is opened)";
    return "";
}

// The device key is not printed, masked or not: its length says enough.
std::string StoredText(const SettingRule& rule, const Stored& stored) {
    if (std::string(rule.name) != "PadSKey") return StoredForm(stored.type, stored.bytes);
    const std::string n = std::to_string(stored.bytes.size());
    return stored.bytes.size() == kKeyLength
               ? n + " bytes, the key masked"
               : n + " bytes: not " + std::to_string(kKeyLength) + ", the driver uses the zero key";
}

void PrintOrigins(int mode, platform::RegKey raw) {
    const SettingsFamily* family = ProtocolModeOf(mode).settings;
    if (family == nullptr) {
        std::printf(
            "protocol mode %d is no pad's: it reads no port, speed or level (those fields stay "
            "0) and opens no port\n",
            mode);
    } else {
        const std::string prefix = family->prefix;
        std::printf("protocol mode %d reads the %s\n", mode,
                    prefix.empty() ? "plain names" : ("names with \"" + prefix + "\"").c_str());
    }
    const PortSetting port = ReadPortSetting();
    for (const SettingRule& rule : SettingRules()) {
        if (!ReadInMode(rule, mode)) continue;
        Stored stored;
        if (ReadStored(raw, rule.name, &stored))
            std::printf("%-19s from %s = %s%s\n", rule.field, rule.name,
                        StoredText(rule, stored).c_str(), StoredNote(rule, port).c_str());
        else
            std::printf("%-19s from %s (not set: %s)\n", rule.field, rule.name,
                        WhenUnset(rule).c_str());
    }
}

}  // namespace

int ShowSettings(CToolRegistry& store) {
    DriverState state{};  // zero, as at a fresh load
    LoadSettings(&state);
    const SettingsFamily* family = ProtocolModeOf(state.nProtocolMode).settings;
    PrintField("nProtocolMode", state.nProtocolMode, nullptr);
    PrintField("nPressureThreshold", state.nPressureThreshold,
               family ? family->pressureThreshold : nullptr);
    PrintField("nSumLen", state.nSumLen, family ? family->sumLen : nullptr);
    std::printf("nPortNumber %d%s\n", static_cast<int>(state.nPortNumber),
                state.nPortNumber == 0 ? " (no port)" : "");
    std::printf("nPortSpeed %u\n", static_cast<unsigned>(state.nPortSpeed));
    std::printf("eCompatibility %s\n", CompatibilityName(state.eCompatibility));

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
    const std::string log = TraceFileSetting();
    std::printf("diagnostic log: %s\n", log.empty()
                                            ? "off (set TraceFile to a file; inkslab log prints it)"
                                            : (log + " (inkslab log prints it)").c_str());
    platform::RegKey raw = nullptr;
    if (store.Registry().OpenKey(kSettingsKeyPath, &raw) != platform::kRegSuccess) raw = nullptr;
    PrintOrigins(state.nProtocolMode, raw);
    if (raw) store.Registry().CloseKey(raw);
    if (family == nullptr) return 0;
    std::printf(
        "pressure thresholds are %s (else 5);\naveraging lengths %s (else 4);\n"
        "port names are COM1 to COM256 in any letter case, or 1 to 256 (else no port)\n",
        LevelList(kPressureLevelSet).c_str(), LevelList(kAveragingLevelSet).c_str());
    return 0;
}
