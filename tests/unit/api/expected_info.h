// WTInfoA's answers written out byte by byte from the published tables, with
// no help from the driver's own records. Shared by the native test and the
// test that loads wintab32.dll under Wine.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace expected {

// Builds the expected outcome of a WTInfoA query in two parts that can differ: the number the call
// returns and the bytes it leaves in the buffer. Info picks a helper by category, and the helper
// picks by index. For a device query the whole block is laid out first and single fields are cut
// from it, so a field and the full block cannot disagree. An unsupported category or index gives 0
// and no bytes.
struct Answer {
    std::uint32_t returned;
    std::vector<std::uint8_t> bytes;  // exactly what is written
};

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // Lowest byte first, whatever the host's own order: 0x180 becomes 80 01 00 00. The caller must
    // leave four bytes from at onward, since the size is not checked.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutText(std::vector<std::uint8_t>& b, std::size_t at, const char* s) {
    std::memcpy(b.data() + at, s, std::strlen(s) + 1);
}

inline void PutAxis(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t min,
                    std::uint32_t max, std::uint32_t units, std::uint32_t res) {
    Put32(b, at, min);
    Put32(b, at + 4, max);
    Put32(b, at + 8, units);
    Put32(b, at + 12, res);
}

inline std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& b, std::size_t at,
                                       std::size_t n) {
    return {b.begin() + at, b.begin() + at + n};
}

inline std::vector<std::uint8_t> DeviceBlock(int mode) {
    // Mode 2 alone selects the small pad; other values, negative ones included, get the 4075 x
    // 2415 one.
    const bool small = mode == 2;
    // Device relies on this layout: the name in bytes 0 to 39, ten 4-byte fields from 40, five
    // 16-byte axes from 80, then 48 bytes each at 160 and 208. Bytes not set below stay zero and
    // still belong to the answer.
    std::vector<std::uint8_t> b(308, 0);
    PutText(b, 0, "inkSlab Device ");
    Put32(b, 40, 6);
    Put32(b, 44, 1);
    Put32(b, 48, 0);
    Put32(b, 52, small ? 100 : 400);
    Put32(b, 56, 0x180);
    PutAxis(b, 80, 0, small ? 1200 : 4075, 1, small ? 0x012C0011 : 0x043412B7);
    PutAxis(b, 96, 0, small ? 600 : 2415, 1, small ? 0x012C0011 : 0x04321B3C);
    PutAxis(b, 112, 0, 0, 0, 1);
    PutAxis(b, 128, 0, 127, 0, 1);
    PutAxis(b, 144, 0, 0, 0, 1);
    return b;
}

inline std::vector<std::uint8_t> DefaultContext(int mode) {
    const bool small = mode == 2;
    const std::uint32_t inX = small ? 1200 : 4075, inY = small ? 600 : 2415;
    // Fields not set below, the output extents among them, must come back as zero.
    std::vector<std::uint8_t> b(172, 0);
    PutText(b, 0, "TmpCtx");
    Put32(b, 40, 1);                  // lcOptions
    Put32(b, 60, small ? 100 : 400);  // lcPktRate
    Put32(b, 64, 0x180);              // lcPktData
    Put32(b, 72, 0x180);              // lcMoveMask
    Put32(b, 76, 0xFFFFFFFF);         // lcBtnDnMask
    Put32(b, 80, 0xFFFFFFFF);         // lcBtnUpMask
    Put32(b, 96, inX);                // lcInExtX
    Put32(b, 100, inY);               // lcInExtY
    Put32(b, 132, 0x10000);           // lcSensX, Y, Z
    Put32(b, 136, 0x10000);
    Put32(b, 140, 0x10000);
    Put32(b, 144, 1);       // lcSysMode
    Put32(b, 156, inX);     // lcSysExtX
    Put32(b, 160, inY);     // lcSysExtY
    Put32(b, 164, 0x8000);  // lcSysSensX, Y
    Put32(b, 168, 0x8000);
    return b;
}

inline Answer Interface(unsigned index) {
    std::vector<std::uint8_t> v(4, 0);
    switch (index) {
        case 1: {
            const char id[] = "inkSlab signaturecapture 1.0";
            // The text has 28 characters, so 28 is returned while 29 bytes are written, terminator
            // included.
            return {sizeof id - 1, {id, id + sizeof id}};
        }
        case 2:
        case 3: return {2, {0x01, 0x01}};
        case 4:
        case 5:
        case 6: Put32(v, 0, 1); return {4, v};
        case 7: Put32(v, 0, 7); return {4, v};
        default: return {0, {}};
    }
}

inline Answer Status(unsigned index) {
    if (index == 0) return {32, std::vector<std::uint8_t>(32, 0)};
    if (index <= 8) return {4, std::vector<std::uint8_t>(4, 0)};
    return {0, {}};
}

inline Answer Device(int mode, unsigned index) {
    const std::vector<std::uint8_t> b = DeviceBlock(mode);
    if (index == 0) return {308, b};
    if (index == 1) return {15, Slice(b, 0, 16)};
    // Index 6, for example, reads 40 + (6 - 2) * 4 = byte 56; index 11 ends at byte 80, where the
    // axes begin.
    if (index >= 2 && index <= 11) return {4, Slice(b, 40 + (index - 2) * 4, 4)};
    if (index >= 12 && index <= 16) return {16, Slice(b, 80 + (index - 12) * 16, 16)};
    if (index == 17) return {48, Slice(b, 160, 48)};
    if (index == 18) return {48, Slice(b, 208, 48)};
    return {0, {}};
}

inline Answer Cursor(unsigned index) {
    // Bytes written for indexes 0 to 13. Index 11 has size 0, so its answer looks the same as a
    // refusal.
    static const std::uint32_t sizes[] = {428, 1, 4, 4, 1, 1, 256, 32, 32, 1, 2, 0, 1, 2};
    if (index >= sizeof sizes / sizeof sizes[0]) return {0, {}};
    const std::uint32_t written = sizes[index];
    // Index 1 is an empty string: its terminator is written but not counted.
    return {index == 1 ? 0u : written, std::vector<std::uint8_t>(written, 0)};
}

// The answer to WTInfoA(category, index, buffer) for a protocol mode.
inline Answer Info(int mode, unsigned category, unsigned index) {
    switch (category) {
        case 0: return {1000, {}};
        case 1: return Interface(index);
        case 2: return Status(index);
        case 3:
        // Both categories give the same record, and the index plays no part.
        case 4: return {172, DefaultContext(mode)};
        case 100: return Device(mode, index);
        case 200: return Cursor(index);
        default: return {0, {}};
    }
}

// Every category worth asking, the unsupported ones included.
inline constexpr unsigned kCategories[] = {0,   1,   2,   3,   4,   5,   99,  100,
                                           101, 199, 200, 201, 300, 400, 500, 0xFFFFFFFFu};
// Beyond 18, the highest index answered for a device, so that refusals are covered too.
inline constexpr unsigned kMaxIndex = 20;

}  // namespace expected
