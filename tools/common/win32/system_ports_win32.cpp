// Windows: the ports the system lists under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM
// (one value per port, its data the port's name).
#include <windows.h>

#include <algorithm>
#include <set>

#include "common/system_ports.h"
#include "platform/port_names.h"

namespace {

SystemPort PortOf(int n) {
    const std::string name = "COM" + std::to_string(n);
    return {name, "\\\\.\\" + name, n};
}

}  // namespace

std::vector<SystemPort> ListSystemPorts() {
    // The set sorts by number, so COM2 comes before COM10, and a port listed twice appears once.
    std::set<int> numbers;
    HKEY key = nullptr;
    // If the key cannot be opened, the list is simply empty.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            char valueName[256];
            DWORD nameSize = sizeof valueName;
            BYTE data[64] = {};
            // One byte is held back for the zero written below, since registry strings may be
            // stored without one: 4 bytes of "COM5" get their end at data[4].
            DWORD dataSize = sizeof data - 1;
            DWORD type = 0;
            const LONG r =
                RegEnumValueA(key, i, valueName, &nameSize, nullptr, &type, data, &dataSize);
            if (r == ERROR_NO_MORE_ITEMS) break;
            if (r != ERROR_SUCCESS || type != REG_SZ) continue;
            data[std::min<DWORD>(dataSize, sizeof data - 1)] = 0;
            if (const int n = platform::ComPortNumber(reinterpret_cast<const char*>(data)))
                numbers.insert(n);
        }
        RegCloseKey(key);
    }
    std::vector<SystemPort> ports;
    for (int n : numbers) ports.push_back(PortOf(n));
    return ports;
}

std::optional<SystemPort> NamedPort(const std::string& text) {
    if (const int n = platform::PortSettingNumber(text.c_str())) return PortOf(n);
    return std::nullopt;
}

// Every Windows port has its number.
bool NumberPort(SystemPort* port, std::string* error) {
    if (port->number != 0) return true;
    *error = "the port has no COM number";
    return false;
}
