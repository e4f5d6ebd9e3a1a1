// Which of the system's ports carries a pad, and in which protocol mode:
// each port is opened as the driver opens it, read-only, and listened to
// about a second at each line speed the protocol modes use; what arrives is
// judged with the driver's own decoders (short frames, plain long frames,
// long frames scrambled with the stored device key, key frames). Nothing
// is sent to any port. The ports are listened to side by side.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/system_ports.h"

struct PortFinding {
    SystemPort port;
    enum class EState {
        Absent,       // no such device
        Busy,         // it exists but does not open (held by another program, or no port)
        Silent,       // nothing arrived
        NoPadFrames,  // data, but no pad frames
        OtherKey,     // long frames whose checksums fail plain and with the stored key
        Pad,          // a pad: mode, speed and validPercent tell how
    } state = EState::Absent;
    int mode = -1;            // Pad: the protocol mode
    std::uint32_t speed = 0;  // Pad, OtherKey, NoPadFrames: the line speed that made most sense
    int validPercent = 0;     // Pad, NoPadFrames: the share of valid frames
    std::string line;         // what inkslab detect prints for the port, "COM3: silent at ..."
};

// The ports a search tries beyond the system's list: a port made by hand
// (a link in Wine's dosdevices folder, say) is in no list.
struct UnlistedPorts {
    bool search = false;  // also COM1..COM32 that the list lacks, where they open
    int leaveAlone = 0;   // a COM number never opened (the one the pad service reads)
};
constexpr int kUnlistedPortsUpTo = 32;

// Listens on the ports and judges each, with the device key stored in the
// settings (read through the installed registry); with `unlisted.search`,
// side by side with them, on COM1..COM32 that the list lacks, and keeps
// those that open (after the listed ones). onPortDone, when given, hears
// each port kept on the calling thread, in that order, as soon as it is
// judged.
std::vector<PortFinding> DetectPads(const std::vector<SystemPort>& ports,
                                    const std::function<void(const PortFinding&)>& onPortDone = {},
                                    const UnlistedPorts& unlisted = {});

// The speeds detect listens at, from the settings' defaults: each protocol
// mode family's default port speed, once each.
std::vector<std::uint32_t> DetectionSpeeds();
