// The start of every conversation with the pad service: connect, say hello,
// take the welcome. What the DLL's point source and the tools that ask the
// service share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "service/wire_format.h"

// A channel to the service at the address, welcomed; nullptr when none
// answers there, or it does not welcome this client within waitMs. The
// version the service chose goes to *version when asked.
platform::Channel OpenServiceChannel(const std::string& address, std::uint32_t pointerBits,
                                     std::uint32_t waitMs, std::uint16_t* version = nullptr);

// Sends the message whole, waiting at most ms for room.
bool SendServiceMessage(platform::Channel channel, const padwire::Message& message,
                        std::uint32_t ms);

// What the service says about itself (who holds the port); false when no
// service answers at the address. A service that speaks of mouse mode says
// it too: *mouse gets it, and *mouseKnown whether it came.
bool QueryPadService(const std::string& address, padwire::Info* info, std::uint32_t waitMs,
                     padwire::MouseReport* mouse = nullptr, bool* mouseKnown = nullptr);

// Asks the service at the address to read the mouse mode settings again;
// false when none answers, or it is too old to know mouse mode.
bool ReloadPadServiceMouseMode(const std::string& address, std::uint32_t waitMs);
