// The real services each operating-system layer provides.
#pragma once
#include "platform/platform.h"

namespace platform {
IClock& RealClock();
ISerial& RealSerial();
IRegistry& RealRegistry();
IPointerInput& RealPointerInput();
IPeerPosting& RealPeerPosting();

// Tests only: the n-th event creation from now fails, as it would on a
// system out of handles; 0 turns it off. It fires once.
void FailNthEventCreation(int n);
// Asked by each layer's CreateManualResetEvent before it creates one.
bool EventCreationRefused();
}  // namespace platform
