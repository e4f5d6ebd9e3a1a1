// Builds the pad's frames byte for byte, for tests and benchmarks: short
// 6-byte frames, long 10-byte frames (plain or scrambled) and key frames.
#pragma once

#include <cstdint>
#include <vector>

namespace padframes {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kHeader = 0xC0;
constexpr std::uint8_t kValid = 0x04;
constexpr std::uint8_t kKeyFrame = 0x02;

// A decoded coordinate (-2047..2048) as its two wire bytes: the pad sends
// the negated value as 12-bit two's complement.
inline void PutCoordinate(Bytes& out, int decoded) {
    const unsigned raw = static_cast<unsigned>(-decoded) & 0xFFFu;
    out.push_back(static_cast<std::uint8_t>(raw & 0x7F));
    out.push_back(static_cast<std::uint8_t>((raw >> 7) & 0x1F));
}

inline Bytes ShortFrame(int x, int y, int pressure, bool valid = true) {
    Bytes f{static_cast<std::uint8_t>(kHeader | (valid ? kValid : 0))};
    PutCoordinate(f, x);
    PutCoordinate(f, y);
    f.push_back(static_cast<std::uint8_t>(pressure & 0x7F));
    return f;
}

// Bytes 1..5 are given in plain form; with a key they are sent XORed with it
// while the checksum covers the plain bytes.
inline Bytes LongFrameFromPayload(std::uint8_t header, const std::uint8_t payload[5], int number,
                                  int aux, const std::uint8_t* key = nullptr) {
    Bytes f{header};
    for (int i = 0; i < 5; ++i) f.push_back(payload[i]);
    f.push_back(static_cast<std::uint8_t>(number & 0x7F));
    f.push_back(static_cast<std::uint8_t>((number >> 7) & 0x7F));
    f.push_back(static_cast<std::uint8_t>(aux & 0x7F));
    std::uint8_t sum = 0;
    for (auto b : f) sum = static_cast<std::uint8_t>(sum + b);
    f.push_back(sum & 0x7F);
    if (key)
        for (int i = 1; i <= 5; ++i) f[i] ^= key[i - 1];
    return f;
}

inline Bytes LongFrame(int x, int y, int pressure, int number, int aux = 0, bool valid = true,
                       const std::uint8_t* key = nullptr) {
    Bytes xy;
    PutCoordinate(xy, x);
    PutCoordinate(xy, y);
    const std::uint8_t payload[5] = {xy[0], xy[1], xy[2], xy[3],
                                     static_cast<std::uint8_t>(pressure)};
    return LongFrameFromPayload(static_cast<std::uint8_t>(kHeader | (valid ? kValid : 0)), payload,
                                number, aux, key);
}

// A key frame: the key under the learning mask, key-frame bit set; the
// checksum covers the unmasked key.
inline Bytes KeyFrame(const std::uint8_t key[5], const std::uint8_t mask[5], int number,
                      bool valid = true, bool keyBit = true) {
    return LongFrameFromPayload(
        static_cast<std::uint8_t>(kHeader | (valid ? kValid : 0) | (keyBit ? kKeyFrame : 0)), key,
        number, 0, mask);
}

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace padframes
