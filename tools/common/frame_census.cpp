#include "common/frame_census.h"

#include <cstring>

#include "core/line.h"
#include "core/protocol_modes.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"

namespace {

// A frame is judged only when the header after it completes it: a kind needs
// this many frames, most of them accepted, to be the line's kind.
constexpr std::size_t kMinFrames = 8;
constexpr double kMinFraction = 0.6;
// The short decoder takes any frame of at least six bytes; a long frame has
// ten. Its buffer holds the five data bytes and the next header.
constexpr std::int32_t kShortFrameBuffer = 6;
// The long decoder's buffer holds the frame's ten bytes and the next header.
constexpr std::int32_t kLongFrameBuffer = CLongFrameDecoder::kFrameLength + 1;

// The long decoder, counting the frames it drops (every failed test ends in
// DropFrame).
class CCountingLongDecoder : public CLongFrameDecoder {
public:
    using CLongFrameDecoder::CLongFrameDecoder;
    void DropFrame() override {
        ++m_drops;
        CLongFrameDecoder::DropFrame();
    }
    std::size_t Drops() const { return m_drops; }

private:
    std::size_t m_drops = 0;
};

bool IsZero(const BYTE key[kKeyLength]) {
    for (int i = 0; i < kKeyLength; ++i)
        if (key[i]) return false;
    return true;
}

// The protocol mode whose frames these are, from the driver's mode table.
int ModeOf(EFrameKind kind) {
    for (int mode = 0; mode <= 3; ++mode) {
        const ProtocolMode& m = ProtocolModeOf(mode);
        const bool matches =
            kind == EFrameKind::Key ? m.learnsKey
            : m.learnsKey           ? false
            : kind == EFrameKind::Short
                ? m.frames == FrameKind::kShort
                : m.frames == FrameKind::kLong &&
                      m.descrambling ==
                          (kind == EFrameKind::Scrambled ? Descrambling::kOn : Descrambling::kOff);
        if (matches) return mode;
    }
    return -1;
}

}  // namespace

const char* KindName(EFrameKind kind) {
    switch (kind) {
        case EFrameKind::Short: return "short frames";
        case EFrameKind::Plain: return "plain long frames";
        case EFrameKind::Scrambled: return "long frames scrambled with the stored device key";
        case EFrameKind::Key: return "key frames";
    }
    return "";
}

LineCensus TakeCensus(const std::vector<std::uint8_t>& bytes, const BYTE storedKey[kKeyLength]) {
    static const BYTE kNoKey[kKeyLength] = {};
    LineCensus c;
    c.bytes = bytes.size();
    const bool scrambling = !IsZero(storedKey);

    CFrameDecoder shortDecoder;
    CCountingLongDecoder plain(kNoKey);
    CCountingLongDecoder scrambled(storedKey);
    scrambled.SetDescramble(1);
    CLongFrameDecoder keys(kNoKey);
    FrameCount& shortCount = c.counts[static_cast<int>(EFrameKind::Short)];
    FrameCount& plainCount = c.counts[static_cast<int>(EFrameKind::Plain)];
    FrameCount& scrambledCount = c.counts[static_cast<int>(EFrameKind::Scrambled)];
    FrameCount& keyCount = c.counts[static_cast<int>(EFrameKind::Key)];

    // Each decoder decodes every frame it completes before its next byte, as
    // the worker does.
    auto judgeLong = [](CCountingLongDecoder& d, FrameCount& count) {
        CLine line;
        const std::size_t drops = d.Drops();
        d.DecodeFrame(&line);
        ++count.frames;
        if (d.Drops() == drops) ++count.valid;
    };
    for (std::uint8_t b : bytes) {
        if (shortDecoder.PushByte(b)) {
            ++shortCount.frames;
            if (shortDecoder.Length() == kShortFrameBuffer && shortDecoder.FrameValid())
                ++shortCount.valid;
            CLine line;
            shortDecoder.DecodeFrame(&line);
        }
        if (plain.PushByte(b)) {
            if (plain.HeaderAtStart() && plain.Length() == kLongFrameBuffer) ++c.longShaped;
            judgeLong(plain, plainCount);
        }
        if (scrambling && scrambled.PushByte(b)) judgeLong(scrambled, scrambledCount);
        if (keys.PushByte(b)) {
            // A key frame that passes every test extends the learning run
            // (or, after a break in the numbering, opens a new one).
            const std::int32_t run = keys.LearnCount();
            const std::int32_t number = keys.PrevFrameNumber();
            const BOOL confirmed = keys.LearnKey();
            ++keyCount.frames;
            if (keys.LearnCount() == run + 1 ||
                (keys.LearnCount() == 1 && keys.PrevFrameNumber() != number))
                ++keyCount.valid;
            if (confirmed) {
                c.keyConfirmed = true;
                c.keyMatchesStored = std::memcmp(keys.Key(), storedKey, kKeyLength) == 0;
            }
        }
    }
    return c;
}

LineVerdict Judge(const LineCensus& census) {
    LineVerdict v;
    if (census.bytes == 0) return v;
    // The best share of accepted frames wins; on a tie the earlier kind.
    // Plain frames fail the scrambled test and the other way round (a zero
    // key is not tried), so a tie is between kinds that both failed.
    static const EFrameKind kOrder[] = {EFrameKind::Plain, EFrameKind::Scrambled, EFrameKind::Short,
                                        EFrameKind::Key};
    const FrameCount* best = nullptr;
    for (EFrameKind k : kOrder) {
        const FrameCount& c = census.Of(k);
        if (!best || c.Fraction() > best->Fraction()) {
            best = &c;
            v.kind = k;
        }
    }
    v.count = *best;
    if (best->frames >= kMinFrames && best->Fraction() >= kMinFraction) {
        v.what = LineVerdict::EWhat::Pad;
        v.mode = ModeOf(v.kind);
        return v;
    }
    const std::size_t frames = census.Of(EFrameKind::Plain).frames;
    v.what = frames >= kMinFrames && census.longShaped * 2 >= frames
                 ? LineVerdict::EWhat::LongFramesOtherKey
                 : LineVerdict::EWhat::Unrecognised;
    return v;
}
