#pragma once
#include "platform/platform.h"
struct DriverState;
// Opens and configures "COM<nPortNumber>"; nullptr (INVALID_HANDLE_VALUE)
// on failure, with the 1 ms timer resolution given back. A stop or quit
// request set during its pauses ends it early, as a failure.
platform::Port OpenPort(DriverState* state);
// The same open on a port of another name (the settings tool listens on
// ports the settings do not name); the speed and mode from the state.
platform::Port OpenNamedPort(const char* name, DriverState* state);
// A one-byte read returns empty after this much silence.
constexpr std::uint32_t kPortReadTimeoutMs = 50;
// How long OpenPort keeps the line before the worker reads: the settling
// pause, and the break pulses in the modes that send them. What the port
// received before that is discarded.
std::uint32_t PortOpenMs(std::int32_t mode);
// Closes an open port (DTR and RTS dropped, timer resolution given back);
// the variable holds nullptr afterwards.
void ClosePort(platform::Port* port);
