// What the Win32 layer's named objects of the user (the pad service's pipe,
// its rings, the shared queues of points) are made with: access for the
// user who runs this process and nobody else.
#pragma once

#include <windows.h>

namespace platform {

// A security descriptor that gives the user full access and nobody else
// any (no inherited entries); LocalFree it. nullptr when it cannot be made.
PSECURITY_DESCRIPTOR UserOnlySecurity();

}  // namespace platform
