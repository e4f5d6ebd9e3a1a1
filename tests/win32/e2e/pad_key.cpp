/*
 * XORs a device key with kRegistryMask byte by byte; bytes past kKeyLength are copied through
 * unchanged.
 */
#include "pad_key.h"

#include "decoding/key_masks.h"

namespace e2e {

std::vector<std::uint8_t> StoredPadKey(const std::vector<std::uint8_t>& key) {
    std::vector<std::uint8_t> stored(key);
    for (std::size_t i = 0; i < stored.size() && i < static_cast<std::size_t>(kKeyLength); ++i) {
        stored[i] ^= kRegistryMask[i];
    }
    return stored;
}

}  // namespace e2e
