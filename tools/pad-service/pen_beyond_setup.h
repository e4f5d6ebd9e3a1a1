// The service's pen beyond the contexts, made from the stored settings and
// the system's screen, and handed to the hub once the source has started.
#pragma once

#include <cstdint>
#include <memory>

#include "pad-service/pad_hub.h"
#include "pad-service/pen_beyond.h"

// For the pad of the protocol mode. With mouse mode on (or a mouse mode
// setting refused) the service keeps the diagnostic log too, where it says
// what mouse mode drives.
std::unique_ptr<CPenBeyond> StartPenBeyond(std::int32_t protocolMode, CPadHub& hub);
