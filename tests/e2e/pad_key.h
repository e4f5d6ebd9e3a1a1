// The stored form of a device key, shared with the other tests. The client
// has no tests/ include path, hence the relative include.
#pragma once

#include "../support/pad_key.h"

namespace e2e {

using ::StoredPadKey;

}  // namespace e2e
