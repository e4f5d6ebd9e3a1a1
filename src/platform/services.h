// The real services each operating-system layer provides.
#pragma once
#include "platform/platform.h"

namespace platform {
IClock& RealClock();
ISerial& RealSerial();
IRegistry& RealRegistry();
}  // namespace platform
