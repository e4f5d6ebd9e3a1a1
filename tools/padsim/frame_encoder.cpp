/*
 * Turns one pen sample into the bytes of one wire frame and, on request, damages them in a chosen
 * way. Encode picks the builder for the encoder's kind, and the builder refuses input that would
 * put bit 7 into a data byte. Most faults are applied to the finished bytes, but a skipped number
 * or a missing valid bit goes in earlier, so that the checksum of a long or key frame still
 * matches. The frame number carries over between calls and moves on after a successful long or key
 * frame.
 */
#include "frame_encoder.h"

#include <cstddef>
#include <cstring>

#include "core/key_masks.h"

namespace padsim {
namespace {

// The range is lopsided because the sign is turned before sending: 2048 goes out as 0x800, and
// -2048 would give the same twelve bits.
constexpr std::int32_t kMinCoordinate = -2047;
constexpr std::int32_t kMaxCoordinate = 2048;

struct FaultEntry {
    EFault fault;
    const char* name;
};
// One table serves both FaultName and ParseFault, so a new fault needs an entry here to be printed
// and accepted by name.
constexpr FaultEntry kFaults[] = {
    {EFault::None, "none"},
    {EFault::BadChecksum, "checksum"},
    {EFault::SkipFrameNumber, "skip"},
    {EFault::ResyncByte, "resync"},
    {EFault::MissingByte, "missing"},
    {EFault::NoValidBit, "invalid"},
    {EFault::Noise, "noise"},
};

bool CoordinateInRange(const char* axis, std::int32_t v, std::string* error) {
    if (v >= kMinCoordinate && v <= kMaxCoordinate) return true;
    *error = std::string(axis) + " " + std::to_string(v) + " is outside -2047..2048";
    return false;
}

// The pad sends the negated coordinate as 12-bit two's complement: 7 low
// bits, then 5 high bits.
void PutCoordinate(Bytes* f, std::int32_t decoded) {
    // For 300 the masked value is 0xED4, sent as 0x54 and then 0x1D. The caller must have checked
    // the range, since the mask silently cuts off higher bits.
    const std::uint32_t raw = static_cast<std::uint32_t>(-decoded) & 0xFFFu;
    f->push_back(static_cast<std::uint8_t>(raw & 0x7F));
    f->push_back(static_cast<std::uint8_t>((raw >> 7) & 0x1F));
}

std::uint8_t Header(bool valid, bool keyFrame) {
    return static_cast<std::uint8_t>(kHeaderMarker | (valid ? kValidBit : 0) |
                                     (keyFrame ? kKeyFrameBit : 0));
}

// Expects the header and five data bytes in f already: the checksum reads bytes 0 to 8 and lands
// in byte 9. Number 300 goes out as 44, then 2.
void PutNumberAuxChecksum(Bytes* f, std::uint32_t number, std::uint8_t aux) {
    f->push_back(static_cast<std::uint8_t>(number & 0x7F));
    f->push_back(static_cast<std::uint8_t>((number >> 7) & 0x7F));
    f->push_back(aux);
    f->push_back(LongChecksum(f->data()));
}

}  // namespace

const char* FaultName(EFault f) {
    for (const FaultEntry& e : kFaults)
        if (e.fault == f) return e.name;
    return "?";
}

bool ParseFault(const std::string& name, EFault* f) {
    for (const FaultEntry& e : kFaults) {
        if (name == e.name) {
            *f = e.fault;
            return true;
        }
    }
    return false;
}

const char* KindName(EFrameKind k) {
    switch (k) {
        case EFrameKind::Short: return "short";
        case EFrameKind::LongPlain: return "long";
        case EFrameKind::LongScrambled: return "scrambled";
        case EFrameKind::Key: return "key";
    }
    return "?";
}

std::uint8_t LongChecksum(const std::uint8_t* frame) {
    std::uint8_t sum = 0;
    // The sum may wrap at 256 without harm: 128 divides 256, so the low seven bits stay right.
    for (int i = 0; i < 9; ++i) sum = static_cast<std::uint8_t>(sum + frame[i]);
    return sum & 0x7F;
}

CFrameEncoder::CFrameEncoder(EFrameKind kind, const std::uint8_t* key) : m_kind(kind) {
    if (key) std::memcpy(m_key, key, kKeyLength);
}

bool CFrameEncoder::EncodeShort(const Sample& s, bool valid, Bytes* f, std::string* error) const {
    if (!CoordinateInRange("x", s.x, error) || !CoordinateInRange("y", s.y, error)) return false;
    if (s.pressure > 127) {
        *error = "pressure " + std::to_string(s.pressure) + " does not fit a short frame (0..127)";
        return false;
    }
    f->push_back(Header(valid, false));
    PutCoordinate(f, s.x);
    PutCoordinate(f, s.y);
    f->push_back(static_cast<std::uint8_t>(s.pressure));
    return true;
}

bool CFrameEncoder::PlainLongFrame(const Sample& s, std::uint32_t number, std::uint8_t aux,
                                   const std::uint8_t key[kKeyLength], bool valid, Bytes* plain,
                                   std::string* error) {
    if (!CoordinateInRange("x", s.x, error) || !CoordinateInRange("y", s.y, error)) return false;
    if (s.pressure > 255) {
        *error = "pressure " + std::to_string(s.pressure) + " does not fit a long frame (0..255)";
        return false;
    }
    if (aux > 127) {
        *error = "auxiliary byte " + std::to_string(aux) + " would need bit 7 on the wire";
        return false;
    }
    Bytes f{Header(valid, false)};
    PutCoordinate(&f, s.x);
    PutCoordinate(&f, s.y);
    // Bit 7 of the coordinate bytes is not read by the decoder, so it can be
    // chosen to cancel the key's bit 7 and keep the wire byte a data byte.
    for (std::size_t i = 1; i <= 4; ++i) f[i] |= key[i - 1] & 0x80;
    const std::uint8_t pressure = static_cast<std::uint8_t>(s.pressure);
    // Pressure uses all eight bits, so its bit 7 cannot be bent to suit the key. With key[4] =
    // 0x90, pressure 200 goes out as 0x58, while 100 would become 0xF4 and is refused.
    if ((pressure ^ key[4]) & 0x80) {
        *error = "pressure " + std::to_string(s.pressure) +
                 (key[4] & 0x80 ? " cannot be sent under this key: it must be 128..255"
                                : " would need bit 7 on the wire: pressure must be 0..127 here");
        return false;
    }
    f.push_back(pressure);
    PutNumberAuxChecksum(&f, number, aux);
    *plain = f;
    return true;
}

bool CFrameEncoder::EncodeLong(const Sample& s, std::uint32_t number, bool valid, Bytes* f,
                               std::string* error) const {
    static const std::uint8_t kZeroKey[kKeyLength] = {};
    const bool scrambled = m_kind == EFrameKind::LongScrambled;
    if (!PlainLongFrame(s, number, m_aux, scrambled ? m_key : kZeroKey, valid, f, error))
        return false;
    // Scrambling has to follow the checksum, which is formed over the plain bytes.
    if (scrambled)
        for (std::size_t i = 1; i <= 5; ++i) (*f)[i] ^= m_key[i - 1];
    return true;
}

bool CFrameEncoder::EncodeKey(std::uint32_t number, bool valid, Bytes* f,
                              std::string* error) const {
    if (m_aux > 127) {
        *error = "auxiliary byte " + std::to_string(m_aux) + " would need bit 7 on the wire";
        return false;
    }
    // The checksum covers the unmasked key bytes.
    Bytes plain{Header(valid, true)};
    for (int i = 0; i < kKeyLength; ++i) plain.push_back(m_key[i]);
    PutNumberAuxChecksum(&plain, number, m_aux);
    for (std::size_t i = 1; i <= 5; ++i) {
        // Whether a masked byte stays below 0x80 depends on the device key, so the test runs on
        // the result. A refused key leaves f untouched.
        plain[i] ^= kLearningMask[i - 1];
        if (plain[i] & 0x80) {
            *error = "key byte " + std::to_string(i - 1) +
                     " under the learning mask would need bit 7 on the wire";
            return false;
        }
    }
    *f = plain;
    return true;
}

bool CFrameEncoder::Encode(const Sample& s, EFault fault, EncodedFrame* out, std::string* error) {
    const bool isShort = m_kind == EFrameKind::Short;
    // Refused before anything is built: the checksum fault below writes f[9], and a short frame
    // ends at f[5].
    if (isShort && (fault == EFault::BadChecksum || fault == EFault::SkipFrameNumber)) {
        *error = std::string("short frames have no ") +
                 (fault == EFault::BadChecksum ? "checksum" : "frame number");
        return false;
    }
    const bool valid = fault != EFault::NoValidBit;
    std::uint32_t number = m_nextNumber;
    // With 5 due next, this frame carries 6 and the one after it 7; 16383 is followed by 0.
    if (fault == EFault::SkipFrameNumber) number = (number + 1) & kMaxFrameNumber;

    Bytes f;
    bool ok = isShort                     ? EncodeShort(s, valid, &f, error)
              : m_kind == EFrameKind::Key ? EncodeKey(number, valid, &f, error)
                                          : EncodeLong(s, number, valid, &f, error);
    if (!ok) return false;

    // A checksum of 127 becomes 0, so it is wrong but still below 0x80. The resync byte lands at
    // index 3, between the X and Y bytes.
    switch (fault) {
        case EFault::BadChecksum: f[9] = static_cast<std::uint8_t>((f[9] + 1) & 0x7F); break;
        case EFault::ResyncByte: f.insert(f.begin() + 3, kResyncByte); break;
        case EFault::MissingByte: f.pop_back(); break;
        case EFault::Noise: {
            // A small fixed-seed generator: the same stream every run.
            m_noiseSeed = m_noiseSeed * 1103515245u + 12345u;
            // The upper bits are taken because the low bits of such a generator repeat after short
            // cycles.
            const int n = 1 + static_cast<int>((m_noiseSeed >> 16) % 3);
            for (int i = 0; i < n; ++i) {
                m_noiseSeed = m_noiseSeed * 1103515245u + 12345u;
                f.push_back(static_cast<std::uint8_t>((m_noiseSeed >> 16) & 0x7F));
            }
            break;
        }
        default: break;
    }
    out->bytes = std::move(f);
    out->fault = fault;
    out->aux = m_aux;
    out->frameNumber = isShort ? 0 : number;
    // Reached after a successful build, so a refused sample leaves its number to the next call.
    if (!isShort) m_nextNumber = (number + 1) & kMaxFrameNumber;
    return true;
}

}  // namespace padsim
