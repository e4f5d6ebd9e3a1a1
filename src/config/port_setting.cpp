/*
 * Follows the stored protocol mode to its settings family, reads that family's port text and works
 * out the port number; PortSettingProblem then turns a result without a port into a readable
 * clause.
 */
#include "config/port_setting.h"

#include "config/key.h"
#include "core/protocol_modes.h"
#include "platform/port_names.h"

PortSetting ReadPortSetting() {
    CKey key;
    return ReadPortSetting(key);
}

PortSetting ReadPortSetting(CKey& key) {
    PortSetting setting;
    const SettingsFamily* family = ProtocolModeOf(key.ReadIntSetting("protocolMode")).settings;
    // The untouched setting has a null valueName, which PortSettingProblem takes as nothing to
    // report, although its number is 0 too.
    if (family == nullptr) return setting;
    setting.valueName = family->portName;
    setting.text = key.ReadTextSetting(family->portName);
    setting.number = platform::PortSettingNumber(setting.text.c_str());
    return setting;
}

std::string PortSettingProblem(const PortSetting& setting) {
    if (setting.valueName == nullptr || setting.number != 0) return {};
    // A long text is cut: the clause goes into one line of a log or a window.
    constexpr std::size_t kShown = 40;
    const std::string shown =
        setting.text.size() > kShown ? setting.text.substr(0, kShown) + "..." : setting.text;
    return std::string(setting.valueName) + " \"" + shown +
           "\" is not a port name (COM1 to COM256, or 1 to 256): no port is opened";
}
