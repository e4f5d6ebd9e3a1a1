#include "core/key_masks.h"

BOOL UnmaskStoredKey(const BYTE* stored, DWORD count, BYTE* dest, int n) {
    // The mask has kKeyLength bytes; a longer request cannot be unmasked.
    if (n < 0 || n > kKeyLength || count != static_cast<DWORD>(n)) return 0;
    ApplyRegistryMask(stored, dest, n);
    return 1;
}
