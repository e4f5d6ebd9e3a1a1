// Listens on COM ports as the driver opens them, read-only, at a few line
// speeds in turn, and keeps what each speed brought. Ports are listened to
// side by side, one thread each, so a scan of nine ports takes as long as
// one. Uses the platform's serial line, so it runs on Linux (COMn mapped as
// the driver maps it) and on Windows alike.
#pragma once

#include <cstdint>
#include <vector>

struct PortListen {
    int number = 0;  // n of COMn
    enum class EState { Absent, Busy, Open } state = EState::Absent;
    struct AtSpeed {
        std::uint32_t speed;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<AtSpeed> speeds;  // for an open port, in the order listened
};

// Listens on each port for `ms` milliseconds at each speed.
std::vector<PortListen> ListenOnPorts(const std::vector<int>& numbers,
                                      const std::vector<std::uint32_t>& speeds, std::uint32_t ms);
