// The serial ports this system has, as the settings tools offer them: on
// Windows every port the system lists (COM1..COM256); on Linux the COMn
// ports the driver can name (INKSLAB_COM<n>, the settings' port map, the
// ttyS devices), then each USB adapter under its stable /dev/serial/by-id
// name, then the ttyUSB and ttyACM devices that no other entry reaches.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct SystemPort {
    std::string name;    // "COM12", or a USB adapter's by-id name
    std::string device;  // what the driver opens: \\.\COM12, /dev/ttyS11, a by-id path
    int number = 0;      // n of COMn; 0 for a device no COMn names yet
};

// In order: COMn by number, then the others by name. Each device once.
std::vector<SystemPort> ListSystemPorts();

// The port a user names: "COMn" (n from 1 to 256, in any letter case) or a
// lone n, as a port setting names it, or on Linux a listed name (a by-id
// name, "ttyUSB0") or a device path. Nothing for a name that names no port.
std::optional<SystemPort> NamedPort(const std::string& text);

// Gives a port that no COMn names yet (number 0; Linux only) a COM number
// of its own and stores it in the settings' port map, so that the driver
// opens the device through "COMn": the number already stored for this
// device, else the lowest from 1 to 256 that names nothing. False, with
// *error set, when no number is free or the map cannot be written.
bool NumberPort(SystemPort* port, std::string* error);
