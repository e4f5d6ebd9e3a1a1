/*
 * Fetches the stored key bytes and unmasks them into the caller's buffer.
 */
#include "config/device_key.h"

#include <cstring>
#include <vector>

#include "config/key.h"
#include "config/stored_key.h"

BOOL ReadKeySetting(CKey& key, BYTE* dest, int n) {
    std::vector<BYTE> stored;
    if (!ReadStoredKey(key, &stored)) return 0;
    return UnmaskStoredKey(stored.data(), static_cast<DWORD>(stored.size()), dest, n);
}

void LoadDeviceKey(CKey& key, BYTE dest[kKeyLength]) {
    // Cleared first, because a failed read leaves dest as it was and its result is ignored here.
    std::memset(dest, 0, kKeyLength);
    ReadKeySetting(key, dest, kKeyLength);
}

void LoadDeviceKey(BYTE dest[kKeyLength]) {
    CKey key;
    LoadDeviceKey(key, dest);
}
