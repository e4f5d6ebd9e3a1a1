// PadSKey: the device key as the registry keeps it, masked with the
// registry mask (core/key_masks.h); config/device_key.h gives it unmasked.
#pragma once

#include <vector>

#include "wintab/wintab.h"

class CKey;

constexpr const char kStoredKeyValueName[] = "PadSKey";

// The value's bytes as stored; false when it cannot be read.
bool ReadStoredKey(CKey& key, std::vector<BYTE>* bytes);
