// Hex digits and the device key as text (10 hex digits), as padsim and the
// inkslab tools take and print it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace tools {

constexpr int kKeyBytes = 5;  // a device key, as the pads and the driver hold it

// The value of one hex digit (either case), or -1.
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly 10 hex digits, nothing else; key may be partly written on false.
inline bool ParseKey(const char* text, std::uint8_t key[kKeyBytes]) {
    if (std::strlen(text) != std::size_t{2} * kKeyBytes) return false;
    for (int i = 0; i < kKeyBytes; ++i) {
        const int hi = HexDigit(text[std::ptrdiff_t{2} * i]);
        const int lo = HexDigit(text[std::ptrdiff_t{2} * i + 1]);
        if (hi < 0 || lo < 0) return false;
        key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The key as 10 lowercase hex digits.
inline std::string KeyHex(const std::uint8_t key[kKeyBytes]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < kKeyBytes; ++i) {
        hex += kDigits[key[i] >> 4];
        hex += kDigits[key[i] & 0x0F];
    }
    return hex;
}

}  // namespace tools
