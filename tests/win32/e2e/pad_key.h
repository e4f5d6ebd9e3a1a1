// The stored form of a device key: what PadSKey must hold for a pad whose
// key is `key`.
#pragma once

#include <cstdint>
#include <vector>

namespace e2e {

std::vector<std::uint8_t> StoredPadKey(const std::vector<std::uint8_t>& key);

}  // namespace e2e
