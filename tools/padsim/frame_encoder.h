// padsim's frame encoder: pen samples (decoded device units) as the pad's
// wire frames, with faults injected on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace padsim {

using Bytes = std::vector<std::uint8_t>;

// A pen sample as the driver's decoder reports it: X and Y from -2047 to
// 2048 (the pad sends them negated), pressure 0 to 127 in short frames, 0 to
// 255 in long ones (0 = pen lifted, still in range).
struct Sample {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t pressure = 0;
};

enum class EFrameKind {
    Short,          // 6 bytes (protocol mode 2 and others)
    LongPlain,      // 10 bytes (mode 1)
    LongScrambled,  // 10 bytes, bytes 1..5 XORed with the device key (mode 0)
    Key,            // 10 bytes carrying the key under the learning mask (mode 3)
};

enum class EFault {
    None,
    BadChecksum,      // long frames: checksum off by one
    SkipFrameNumber,  // long frames: one frame number left out before this frame
    ResyncByte,       // a resync byte (0x9F) in the middle of the frame
    MissingByte,      // the frame's last data byte is not sent
    NoValidBit,       // header without the data-valid bit
    Noise,            // 1 to 3 stray data bytes after the frame
};

const char* FaultName(EFault f);
bool ParseFault(const std::string& name, EFault* f);
const char* KindName(EFrameKind k);

constexpr int kKeyLength = 5;
constexpr std::uint8_t kHeaderMarker = 0xC0;
constexpr std::uint8_t kValidBit = 0x04;
constexpr std::uint8_t kKeyFrameBit = 0x02;
constexpr std::uint8_t kResyncByte = 0x9F;
constexpr std::uint32_t kMaxFrameNumber = 16383;

// What a frame is expected to give once the driver's decoder has it.
struct EncodedFrame {
    Bytes bytes;
    std::uint32_t frameNumber = 0;  // long and key frames
    std::uint8_t aux = 0;           // long frames
    EFault fault = EFault::None;
};

class CFrameEncoder {
public:
    // key: the unmasked device key (scrambled and key frames); null = zeros.
    explicit CFrameEncoder(EFrameKind kind, const std::uint8_t* key = nullptr);

    EFrameKind Kind() const { return m_kind; }
    static std::size_t FrameLength(EFrameKind kind) { return kind == EFrameKind::Short ? 6 : 10; }
    std::size_t FrameLength() const { return FrameLength(m_kind); }

    // Number of the next long or key frame (1 after construction, which the
    // decoder takes in sequence straight after load). Wraps after 16383.
    void SetFrameNumber(std::uint32_t n) { m_nextNumber = n & kMaxFrameNumber; }
    std::uint32_t NextFrameNumber() const { return m_nextNumber; }
    void SetAux(std::uint8_t aux) { m_aux = aux; }

    // Encodes one sample (ignored by key frames) and appends it to out.
    // False, with out unchanged and a one-line reason in *error, when the
    // sample cannot be sent: a coordinate or pressure out of range, a byte
    // that would need bit 7 on the wire, or a fault the kind does not have.
    // The frame number is used up only when the frame is sent.
    bool Encode(const Sample& s, EFault fault, EncodedFrame* out, std::string* error);

    // Plain bytes 0..9 of a long frame, before scrambling (exposed for tests).
    static bool PlainLongFrame(const Sample& s, std::uint32_t number, std::uint8_t aux,
                               const std::uint8_t key[kKeyLength], bool valid, Bytes* plain,
                               std::string* error);

private:
    bool EncodeShort(const Sample& s, bool valid, Bytes* f, std::string* error) const;
    bool EncodeLong(const Sample& s, std::uint32_t number, bool valid, Bytes* f,
                    std::string* error) const;
    bool EncodeKey(std::uint32_t number, bool valid, Bytes* f, std::string* error) const;

    EFrameKind m_kind;
    std::uint8_t m_key[kKeyLength] = {};
    std::uint32_t m_nextNumber = 1;
    std::uint8_t m_aux = 0;
    std::uint32_t m_noiseSeed = 0x1234567u;
};

// Checksum of a long frame: bytes 0..8 summed modulo 128.
std::uint8_t LongChecksum(const std::uint8_t* frame);

}  // namespace padsim
