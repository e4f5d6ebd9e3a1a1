#pragma once
#include "platform/platform.h"
struct DriverState;
// Opens and configures "COM<nPortNumber>"; nullptr (INVALID_HANDLE_VALUE)
// on failure, with the 1 ms timer resolution given back. A number outside
// 1..256 (the settings name no port) opens nothing. Either event set
// during its pauses (a quit or stop request) ends it early, as a failure.
platform::Port OpenPort(const DriverState& settings, platform::Event quit, platform::Event stop);
// The same open with nothing to cut it short (the tools' listeners).
inline platform::Port OpenPort(const DriverState* settings) {
    return OpenPort(*settings, nullptr, nullptr);
}
// The same open on a port of another name (the settings tool listens on
// ports the settings do not name); the speed and mode from the settings.
platform::Port OpenNamedPort(const char* name, const DriverState& settings, platform::Event quit,
                             platform::Event stop);
inline platform::Port OpenNamedPort(const char* name, const DriverState* settings) {
    return OpenNamedPort(name, *settings, nullptr, nullptr);
}
// A one-byte read returns empty after this much silence.
constexpr std::uint32_t kPortReadTimeoutMs = 50;
// How long OpenPort keeps the line before the worker reads: the settling
// pause, and the break pulses in the modes that send them. What the port
// received before that is discarded.
std::uint32_t PortOpenMs(std::int32_t mode);
// Closes an open port (DTR and RTS dropped, timer resolution given back);
// the variable holds nullptr afterwards.
void ClosePort(platform::Port* port);
