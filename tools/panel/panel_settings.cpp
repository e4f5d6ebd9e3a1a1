/*
 * Loads the pad settings for every offered mode, works out which ones the user changed, and writes
 * those as one unit. Load fills the members that LoadedFor and Changes work from, so it has to run
 * first. Apply takes its list from Changes, keeps a copy of each old value before overwriting it,
 * and on a failure puts the copies back. After a success it loads again, so that the next
 * comparison starts from what is stored.
 */
#include "panel/panel_settings.h"

#include "config/key.h"
#include "config/line_speed.h"
#include "config/program_profiles.h"
#include "core/protocol_modes.h"
#include "inkslab/tool_registry.h"
#include "platform/platform.h"

namespace {

// A value as it is stored, to be put back when a later write fails.
struct StoredValue {
    std::string name;
    bool present = false;
    std::uint32_t type = platform::kRegNone;
    std::string bytes;
};

// Asks for the size first, then for the bytes. A missing key or value leaves present false, which
// PutBack takes to mean that the value must be deleted.
StoredValue Snapshot(platform::IRegistry& reg, const std::string& name) {
    StoredValue v;
    v.name = name;
    platform::RegKey k = nullptr;
    if (reg.OpenKey(kSettingsKeyPath, &k) != platform::kRegSuccess) return v;
    std::uint32_t size = 0;
    if (reg.QueryValue(k, name.c_str(), &v.type, nullptr, &size) == platform::kRegSuccess) {
        v.bytes.assign(size, '\0');
        // An empty value exists although it has no bytes to fetch, so it counts as present without
        // a second query.
        v.present = size == 0 || reg.QueryValue(k, name.c_str(), &v.type,
                                                reinterpret_cast<std::uint8_t*>(v.bytes.data()),
                                                &size) == platform::kRegSuccess;
        v.bytes.resize(size);
    }
    reg.CloseKey(k);
    return v;
}

// Writes the raw bytes with their old type instead of going through WriteText, so that a value
// stored in another form comes back exactly as it was.
bool PutBack(platform::IRegistry& reg, CKey& key, const StoredValue& v) {
    if (!v.present) return key.DeleteValue(v.name.c_str()) != 0;
    platform::RegKey k = nullptr;
    if (reg.OpenKey(kSettingsKeyPath, &k) != platform::kRegSuccess) return false;
    const bool ok =
        reg.SetValue(k, v.name.c_str(), v.type,
                     reinterpret_cast<const std::uint8_t*>(v.bytes.data()),
                     static_cast<std::uint32_t>(v.bytes.size())) == platform::kRegSuccess;
    reg.CloseKey(k);
    return ok;
}

}  // namespace

// Gives null for a mode such as -1 or 4. Callers also rely on this as the range check before they
// index m_families.
const SettingsFamily* PanelFamilyOf(int mode) {
    return mode >= 0 && mode < kPanelModeCount ? ProtocolModeOf(mode).settings : nullptr;
}

bool ParseLineSpeed(const std::string& text, std::uint32_t* speed) {
    // The settings tools' one rule; a text with a NUL in it is no number.
    const std::int32_t value = text.find('\0') == std::string::npos ? LineSpeedOf(text.c_str()) : 0;
    // On refusal *speed is left as it was.
    if (value <= 0) return false;
    *speed = static_cast<std::uint32_t>(value);
    return true;
}

CPanelSettings::CPanelSettings(CToolRegistry& store) : m_store(store) {}

void CPanelSettings::Load() {
    // The readers a driver load uses, so that the window shows what the
    // driver will make of the stored values (defaults and level rules).
    CKey key;
    m_mode = key.ReadIntSetting("protocolMode");
    m_compatibility = CompatibilityName(ParseCompatibility(key.ReadTextSetting("Compatibility")));
    for (int mode = 0; mode < kPanelModeCount; ++mode) {
        Family& f = m_families[mode];
        // Cleared first, so that a mode without a family shows zeros and not values from an
        // earlier load.
        f = Family{};
        const SettingsFamily* names = PanelFamilyOf(mode);
        if (!names) continue;
        f.threshold = key.ReadIntSetting(names->pressureThreshold);
        f.smoothing = key.ReadIntSetting(names->sumLen);
        f.speed = static_cast<std::uint32_t>(key.ReadIntSetting(names->portSpeed));
        f.port = key.ReadTextSetting(names->portName);
    }
}

PanelValues CPanelSettings::LoadedFor(int mode) const {
    PanelValues v;
    v.mode = mode;
    v.compatibility = m_compatibility;
    if (PanelFamilyOf(mode)) {
        const Family& f = m_families[mode];
        v.port = f.port;
        v.speed = f.speed;
        v.threshold = f.threshold;
        v.smoothing = f.smoothing;
    }
    return v;
}

// Compares with the loaded values, not with the registry as it is now. The family is that of the
// wanted mode: going from mode 0 to mode 1 writes protocolMode, then only what differs from mode
// 1's own loaded port, speed and levels.
std::vector<PanelWrite> CPanelSettings::Changes(const PanelValues& wanted) const {
    std::vector<PanelWrite> out;
    if (wanted.mode != m_mode) out.push_back({"protocolMode", std::to_string(wanted.mode)});
    if (const SettingsFamily* names = PanelFamilyOf(wanted.mode)) {
        const Family& f = m_families[wanted.mode];
        if (wanted.port != f.port) out.push_back({names->portName, wanted.port});
        if (wanted.speed != f.speed)
            out.push_back({names->portSpeed, std::to_string(wanted.speed)});
        if (wanted.threshold != f.threshold)
            out.push_back({names->pressureThreshold, std::to_string(wanted.threshold)});
        if (wanted.smoothing != f.smoothing)
            out.push_back({names->sumLen, std::to_string(wanted.smoothing)});
    }
    if (wanted.compatibility != m_compatibility)
        out.push_back({"Compatibility", wanted.compatibility});
    return out;
}

bool CPanelSettings::Apply(const PanelValues& wanted, std::vector<PanelWrite>* written,
                           std::string* error) {
    // Emptied at once, so that it stays empty when nothing changed or a write fails.
    written->clear();
    const std::vector<PanelWrite> changes = Changes(wanted);
    if (changes.empty()) return true;
    platform::IRegistry& reg = m_store.Registry();
    // Takes the store's last error at the moment of the call, so on a failed write it is called
    // before the put-back writes, which could replace that error.
    auto reason = [&](const std::string& what) {
        const std::string why = m_store.LastError();
        return "cannot " + what + " in " + m_store.Where() + (why.empty() ? "" : ": " + why);
    };
    CKey key;
    if (!key.IsOpen()) {
        *error = reason("open the settings key") + "; nothing was changed";
        return false;
    }
    std::vector<StoredValue> before;
    for (const PanelWrite& w : changes) {
        // The old value has to be read before the write below replaces it.
        before.push_back(Snapshot(reg, w.name));
        if (key.WriteText(w.name.c_str(), w.text.c_str())) continue;
        *error = reason("store " + w.name + " = " + w.text);
        // The value that failed was not stored, so its copy is dropped and only the earlier ones
        // are put back.
        before.pop_back();
        std::string stuck;
        // Last written, first put back. If port and speed were stored and the threshold fails,
        // speed is restored, then port; a name that cannot be restored goes into the error text,
        // and the rest are still tried.
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            if (!PutBack(reg, key, *it)) stuck += (stuck.empty() ? "" : ", ") + it->name;
        *error += stuck.empty() ? "; nothing was changed"
                                : "; and " + stuck + " could not be put back as it was";
        return false;
    }
    *written = changes;
    // Modes may share a family (mode 3 reads mode 0's names): read them all
    // again rather than patch one.
    Load();
    return true;
}

std::string CPanelSettings::Where() const { return m_store.Where(); }
