/*
 * Copies a registry value into a vector and frees the raw buffer whether or not the read succeeds.
 */
#include "config/stored_key.h"

#include "config/key.h"

bool ReadStoredKey(CKey& key, std::vector<BYTE>* bytes) {
    BYTE* buffer = nullptr;
    DWORD count = 0;
    const BOOL read = key.ReadBinary(kStoredKeyValueName, &buffer, &count);
    // On failure the caller's vector keeps its old contents.
    if (read) bytes->assign(buffer, buffer + count);
    delete[] buffer;
    return read != 0;
}
