// Protocol constants shared with the pads and with whatever stores PadSKey.
// A deployment must use the same values on both sides; changing either table
// breaks every pad and every stored key in the field.
#pragma once

#include "wintab/wintab.h"

constexpr int kKeyLength = 5;

// PadSKey holds the device key XORed with this mask, byte for byte, so that
// the key is not stored in the clear.
inline constexpr BYTE kRegistryMask[kKeyLength] = {0x5A, 0xC3, 0x1E, 0x97, 0x6D};

// Masks a key for storing, or unmasks a stored one: the XOR is its own
// inverse. n is at most kKeyLength.
inline void ApplyRegistryMask(const BYTE* in, BYTE* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = in[i] ^ kRegistryMask[i];
}

// The stored key's bytes, unmasked into dest: 1 when there are exactly n
// (n at most the key length); else 0 and dest is unchanged.
BOOL UnmaskStoredKey(const BYTE* stored, DWORD count, BYTE* dest, int n);

// Key frames (key-learning mode) carry the pad's key XORed with this mask.
// Every byte is below 0x80, so a 7-bit key stays within the data-byte class
// on the wire.
inline constexpr BYTE kLearningMask[kKeyLength] = {0x3C, 0x71, 0x2B, 0x4E, 0x15};
