// Whether this session's pad service runs and what it holds, as the tools
// say it (inkslab-pad --query, inkslab info, inkslab detect): one wording
// for all of them.
#pragma once

#include <string>

#include "service/wire_format.h"

struct PadServiceState {
    std::string address;  // where it was asked
    bool runs = false;
    padwire::Info info;  // when it runs; its client count includes the asker
    // Mouse mode as it runs it, when the service speaks of it.
    bool mouseKnown = false;
    padwire::MouseReport mouse;
};

// Asks the service at the address, else at this session's own (empty when
// the session has no private place for one: then none runs).
PadServiceState AskPadService(const std::string& address = {});

// Lines, each ending in a newline: the service's process, address, clients
// and contexts, and the port it holds and whether it reads it ("inkslab-pad
// (process 7) serves ..."), or that none runs at the address.
std::string DescribePadService(const PadServiceState& state);

// The port the running service reads, COMn's n; 0 when none runs, no
// context is enabled or a script plays in place of the pad. With no context
// enabled the service keeps the port open a moment longer (lingerMs), in
// case one comes, then closes it.
int PortReadByService(const PadServiceState& state);

// The port the service reads or may still hold open, COMn's n; 0 when none
// runs or a script plays.
int PortOfService(const PadServiceState& state);

// The finding line of the port the running service reads or holds, which
// the searches leave alone ("COM5: read by the pad service (process 7); pad
// present").
std::string ServicePortLine(const PadServiceState& state, const std::string& portName);
