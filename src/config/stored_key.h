// PadSKey: the device key as the registry keeps it, masked. Unmasking it is
// the decoders' business.
#pragma once

#include <vector>

#include "wintab/wintab.h"

class CKey;

constexpr const char kStoredKeyValueName[] = "PadSKey";

// The value's bytes as stored; false when it cannot be read.
bool ReadStoredKey(CKey& key, std::vector<BYTE>* bytes);
