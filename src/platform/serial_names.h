// How the Linux build names its serial lines, for the driver's own line and
// for the tools that list the system's ports. "COMn" (n from 1 to 256) is
// the device named by the environment variable INKSLAB_COM<n>, else the one
// stored for it in the settings' port map (the key below, value "COMn", a
// device path: how a USB adapter's stable /dev/serial/by-id name is kept),
// else ttyS<n-1> in the device folder. Linux build only.
#pragma once

#if !defined(_WIN32)
#include <string>

#include "platform/port_names.h"

namespace platform {

// Under the settings key: one text value per mapped port, "COM12" = path.
constexpr const char kPortMapKey[] = "Software\\Corvane\\inkSlab\\Ports";

// $INKSLAB_DEV_DIR (tests give a folder of their own), else /dev.
std::string DeviceFolder();

enum class EPortSource { Environment, PortMap, Default };

// The device that "COMn" opens, and where that came from; false for a name
// that is no COMn. A name that starts with '/' is that device itself.
bool PortDevice(const char* name, std::string* path, EPortSource* source = nullptr);

}  // namespace platform
#endif
