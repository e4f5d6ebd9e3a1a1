// Listens on serial ports as the driver opens them (the port's lock first,
// as every reader of the pad takes it), read-only, at a few
// line speeds in turn, and keeps what each speed brought. Ports are
// listened to side by side, one thread each, so a scan of many ports takes
// as long as one. Uses the platform's serial line, so it runs on Linux and
// on Windows alike.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/system_ports.h"

struct PortListen {
    SystemPort port;
    enum class EState { Absent, Busy, Open } state = EState::Absent;
    // Busy because another reader of the pad holds the port's lock: that
    // process (0 when it cannot be told); lockHeld says whether it was so.
    bool lockHeld = false;
    std::uint32_t holder = 0;
    struct AtSpeed {
        std::uint32_t speed;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<AtSpeed> speeds;  // for an open port, in the order listened
};

// Listens on each port for `ms` milliseconds at each speed. onDone, when
// given, hears each port on the calling thread, in the list's order, as
// soon as that port and the ones before it are done.
std::vector<PortListen> ListenOnPorts(const std::vector<SystemPort>& ports,
                                      const std::vector<std::uint32_t>& speeds, std::uint32_t ms,
                                      const std::function<void(const PortListen&)>& onDone = {});
