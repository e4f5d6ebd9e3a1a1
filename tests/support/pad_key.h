// The stored form of a device key: what PadSKey must hold for a pad whose
// key is `key`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/key_masks.h"

inline std::vector<std::uint8_t> StoredPadKey(const std::vector<std::uint8_t>& key) {
    std::vector<std::uint8_t> stored(key);
    for (std::size_t i = 0; i < stored.size() && i < static_cast<std::size_t>(kKeyLength); ++i) {
        stored[i] ^= kRegistryMask[i];
    }
    return stored;
}
