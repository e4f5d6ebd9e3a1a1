// The device key for the long-frame decoder, read from the settings through
// the registry key class and unmasked: by the driver's load, the pad
// service and the tools, all alike.
#pragma once

#include "core/key_masks.h"

class CKey;

// Reads PadSKey from an open key into dest, unmasked with the registry mask.
// 1 when the value held exactly n bytes (n at most the key length); else 0
// and dest is unchanged.
BOOL ReadKeySetting(CKey& key, BYTE* dest, int n);

// The stored device key, or all zeros when there is none of five bytes:
// from an open settings key, or from one opened for it.
void LoadDeviceKey(CKey& key, BYTE dest[kKeyLength]);
void LoadDeviceKey(BYTE dest[kKeyLength]);
