// The device key for the module's long-frame decoder, read at load from the
// settings through the registry key class and unmasked.
#pragma once

#include "decoding/key_masks.h"

class CKey;

// Reads PadSKey from an open key into dest, unmasked with the registry mask.
// 1 when the value held exactly n bytes (n at most the key length); else 0
// and dest is unchanged.
BOOL ReadKeySetting(CKey& key, BYTE* dest, int n);

// The stored device key, or all zeros when there is none of five bytes.
void LoadDeviceKey(BYTE dest[kKeyLength]);
