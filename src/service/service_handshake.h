// The start of every conversation with the pad service: connect, say hello,
// take the welcome. What the DLL's point source and the tools that ask the
// service share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "service/wire_format.h"

// A channel to the service at the address, welcomed; nullptr when none
// answers there, or it does not welcome this client within waitMs.
platform::Channel OpenServiceChannel(const std::string& address, std::uint32_t pointerBits,
                                     std::uint32_t waitMs);

// Sends the message whole, waiting at most ms for room.
bool SendServiceMessage(platform::Channel channel, const padwire::Message& message,
                        std::uint32_t ms);

// What the service says about itself (who holds the port); false when no
// service answers at the address.
bool QueryPadService(const std::string& address, padwire::Info* info, std::uint32_t waitMs);
