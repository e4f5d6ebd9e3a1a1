// CPanelSettings: the settings the window shows and changes, read as a
// driver load reads them (table defaults, level rules, the protocol mode's
// family of value names) and written through the settings tool's store, in
// the stored forms `inkslab config set` writes. Only the values the user
// changed are written; a write that fails puts back every value written
// before it, so a failed Apply changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CToolRegistry;

// The pad modes the window offers.
constexpr int kPanelModeCount = 4;

struct PanelValues {
    int mode = 0;                // protocolMode
    std::string port;            // the family's port name, e.g. "COM3"
    std::uint32_t speed = 0;     // the family's port speed, bit/s
    std::int32_t threshold = 0;  // the family's pressure threshold, a level value
    std::int32_t smoothing = 0;  // the family's averaging length, a level value
    std::string compatibility;   // "auto", "classic" or "standard"
};

// One value the Apply would write (or wrote): its registry name and text.
struct PanelWrite {
    std::string name;
    std::string text;
};

class CPanelSettings {
public:
    explicit CPanelSettings(CToolRegistry& store);

    // Reads every mode's family once; what the window starts from.
    void Load();
    // The values as loaded, with the family of the given mode (a mode
    // outside 0..3 reads no family: port, speed and levels stay 0).
    PanelValues LoadedFor(int mode) const;
    int LoadedMode() const { return m_mode; }
    const std::string& LoadedCompatibility() const { return m_compatibility; }

    // The values that differ from what was loaded, in the order they are
    // written (the mode first).
    std::vector<PanelWrite> Changes(const PanelValues& wanted) const;
    // Writes the changes; on success the settings are read again. False with *error set (the value
    // and the store's reason) when a write fails: the values written before it are put back as they
    // were.
    bool Apply(const PanelValues& wanted, std::vector<PanelWrite>* written, std::string* error);
    // Where the settings are, for the window ("HKEY_CURRENT_USER\...").
    std::string Where() const;

private:
    struct Family {
        std::string port;
        std::uint32_t speed = 0;
        std::int32_t threshold = 0;
        std::int32_t smoothing = 0;
    };

    CToolRegistry& m_store;
    int m_mode = 0;
    std::string m_compatibility = "auto";
    Family m_families[kPanelModeCount];
};

// The family's value names of a mode, null for a mode that reads none.
struct SettingsFamily;
const SettingsFamily* PanelFamilyOf(int mode);
// A line speed as the user typed it: a whole number 1..2147483647.
bool ParseLineSpeed(const std::string& text, std::uint32_t* speed);
