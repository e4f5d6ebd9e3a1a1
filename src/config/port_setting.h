// The port setting of the configured protocol mode: its value name, the
// text stored (or its default), the port it names, and what the tools and
// the diagnostic log say when it names none.
#pragma once

#include <cstdint>
#include <string>

class CKey;

struct PortSetting {
    // PortNr, bsPortNumber or ePortNumber; null: the mode reads none.
    const char* valueName = nullptr;
    std::string text;         // as read, the default when none is stored
    std::int32_t number = 0;  // the COM port it names; 0: none
};

// The port setting as a load reads it (protocolMode, then its family's
// port name): through an open settings key, or one opened for it.
PortSetting ReadPortSetting(CKey& key);
PortSetting ReadPortSetting();

// Why the setting opens no port, in one clause:
// PortNr "COM0" is not a port name (COM1 to COM256, or 1 to 256): no port is opened
// Empty when it names a port, and for a mode that reads no port setting.
std::string PortSettingProblem(const PortSetting& setting);
