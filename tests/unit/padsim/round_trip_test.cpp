// padsim's frames through the driver's own decoders: every frame decodes to
// what padsim says it will (--emit), faults included.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "core/line.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"
#include "expectation.h"
#include "frame_encoder.h"
#include "strokes.h"

namespace {

using namespace padsim;

// One frame as the decoder gave it, copied out of CLine; pressure comes from m_width. DecodeStream
// fills it by position, so the order of the fields must match the push_back there.
struct Decoded {
    std::int32_t x, y;
    std::uint32_t pressure;
    std::int32_t aux1, aux2;
};

// Pushes the stream, one extra header to complete the last frame, and
// decodes every completed frame as the worker would (DecodeFrame on a fresh
// point; the filter is not part of the frame format). The first completion
// after load is the decoder finding the stream and is left out.
std::vector<Decoded> DecodeStream(CFrameDecoder& dec, const std::vector<EncodedFrame>& frames) {
    Bytes stream;
    for (const EncodedFrame& f : frames)
        stream.insert(stream.end(), f.bytes.begin(), f.bytes.end());
    stream.push_back(0xC4);
    std::vector<Decoded> out;
    // For n frames the stream should give n + 1 completions; with the first left out, out[i]
    // belongs to frames[i]. The callers compare by that index, so they assert the size first.
    bool first = true;
    for (std::uint8_t b : stream) {
        if (!dec.PushByte(b)) continue;
        CLine line;
        dec.DecodeFrame(&line);
        if (first) {
            first = false;
            continue;
        }
        out.push_back({line.m_x, line.m_y, line.m_width, line.m_aux1, line.m_aux2});
    }
    return out;
}

// One run of RoundTrip. Each fault is paired with the index of the sample it is applied to; an
// index that is not listed is encoded with EFault::None.
struct Scenario {
    const char* name;
    EFrameKind kind;
    std::vector<std::pair<std::size_t, EFault>> faults;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the parameter's raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class RoundTrip : public ::testing::TestWithParam<Scenario> {};

TEST_P(RoundTrip, DecodesAsExpected) {
    const Scenario& sc = GetParam();
    const std::uint8_t key[5] = {0x9A, 0x0F, 0xF0, 0x33, 0x5C};
    PenMotion motion;
    motion.spacing = 40;
    std::vector<Sample> samples = SampleStrokes(BuiltinSignature(), motion);
    // The highest fault index in use is 95, so with more than 100 samples each listed fault is
    // applied and has frames after it.
    ASSERT_GT(samples.size(), 100u);

    CFrameEncoder enc(sc.kind, key);
    enc.SetAux(7);
    CDecodeExpectation expect(sc.kind);
    std::vector<EncodedFrame> frames(samples.size());
    std::vector<Expected> expected(samples.size());
    // Encoder and expectation take the samples once and in stream order: whether a long frame
    // decodes depends on the number of the frame before it, so Next must see the same sequence
    // that the decoder will get.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EFault fault = EFault::None;
        for (const auto& f : sc.faults)
            if (f.first == i) fault = f.second;
        std::string error;
        ASSERT_TRUE(enc.Encode(samples[i], fault, &frames[i], &error)) << error;
        expected[i] = expect.Next(samples[i], frames[i]);
    }

    std::unique_ptr<CFrameDecoder> dec;
    if (sc.kind == EFrameKind::Short) {
        dec = std::make_unique<CFrameDecoder>();
    } else {
        // Held by its own type until SetDescramble has been called, then moved into the base
        // pointer, through which DecodeStream handles short and long decoders alike.
        auto longDec = std::make_unique<CLongFrameDecoder>(key);
        longDec->SetDescramble(sc.kind == EFrameKind::LongScrambled);
        dec = std::move(longDec);
    }
    std::vector<Decoded> got = DecodeStream(*dec, frames);
    // A faulty frame still has to complete exactly once, as a dropped one. If it vanished or came
    // out as two, got[i] would no longer belong to samples[i].
    ASSERT_EQ(got.size(), samples.size());
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[i];
        if (e.decoded) {
            EXPECT_EQ(got[i].x, samples[i].x);
            EXPECT_EQ(got[i].y, samples[i].y);
            EXPECT_EQ(got[i].pressure, samples[i].pressure);
            if (sc.kind != EFrameKind::Short) {
                EXPECT_EQ(got[i].aux1, static_cast<std::int32_t>(e.frameNumber));
                EXPECT_EQ(got[i].aux2, 7);
            }
        } else {
            ++dropped;
            EXPECT_EQ(got[i].pressure, 0u) << e.reason;
            EXPECT_EQ(got[i].x, 0);
            EXPECT_EQ(got[i].y, 0);
        }
    }
    // A fault costs one frame, or two where it breaks the frame-number chain;
    // noise between frames costs none.
    std::size_t minDrops = 0;
    // The comparison adds 0 or 1. kAllLongFaults has six entries, one of them Noise, so 5 to 10
    // frames may drop; kAllShortFaults allows 3 to 6. With no faults both limits are 0 and every
    // frame must decode.
    for (const auto& f : sc.faults) minDrops += f.second != EFault::Noise;
    EXPECT_GE(dropped, minDrops);
    EXPECT_LE(dropped, 2 * minDrops);
}

// The closest two entries are five frames apart, so the two frames that a fault can cost are past
// before the next fault comes.
const std::vector<std::pair<std::size_t, EFault>> kAllLongFaults = {
    {10, EFault::BadChecksum}, {30, EFault::SkipFrameNumber}, {50, EFault::ResyncByte},
    {70, EFault::MissingByte}, {90, EFault::NoValidBit},      {95, EFault::Noise}};
const std::vector<std::pair<std::size_t, EFault>> kAllShortFaults = {{10, EFault::ResyncByte},
                                                                     {30, EFault::MissingByte},
                                                                     {50, EFault::NoValidBit},
                                                                     {70, EFault::Noise}};

INSTANTIATE_TEST_SUITE_P(
    Padsim, RoundTrip,
    ::testing::Values(
        Scenario{"short", EFrameKind::Short, {}}, Scenario{"long", EFrameKind::LongPlain, {}},
        Scenario{"scrambled", EFrameKind::LongScrambled, {}},
        Scenario{"short_faults", EFrameKind::Short, kAllShortFaults},
        Scenario{"long_faults", EFrameKind::LongPlain, kAllLongFaults},
        Scenario{"scrambled_faults", EFrameKind::LongScrambled, kAllLongFaults},
        Scenario{
            "adjacent_faults",
            EFrameKind::LongPlain,
            {{20, EFault::BadChecksum}, {21, EFault::BadChecksum}, {22, EFault::SkipFrameNumber}}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// Across the frame counter's wrap padsim and the decoder agree: 0 follows
// 16383. (The decoder starts after frame 0, so 16381 is dropped.)
TEST(PadsimFrameNumbers, WrapAsTheDecoderTakesThem) {
    CFrameEncoder enc(EFrameKind::LongPlain, nullptr);
    enc.SetFrameNumber(16381);
    CDecodeExpectation expect(EFrameKind::LongPlain);
    std::vector<EncodedFrame> frames(6);
    std::vector<bool> decoded;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::string error;
        // The pressure is non-zero so that pressure != 0 can stand for a decoded frame in the
        // comparison below.
        const Sample s{static_cast<std::int32_t>(10 * i), 5, 60};
        ASSERT_TRUE(enc.Encode(s, EFault::None, &frames[i], &error)) << error;
        decoded.push_back(expect.Next(s, frames[i]).decoded);
    }
    // The frames carry 16381, 16382, 16383, 0, 1 and 2, so index 3 is the first one after the
    // wrap.
    EXPECT_EQ(decoded, (std::vector<bool>{false, true, true, true, true, true}));
    CLongFrameDecoder dec(std::array<std::uint8_t, 5>{}.data());
    const std::vector<Decoded> got = DecodeStream(dec, frames);
    ASSERT_EQ(got.size(), frames.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].pressure != 0, decoded[i]) << "frame " << frames[i].frameNumber;
    EXPECT_EQ(got[3].aux1, 0);  // the frame after 16383
}

// Key frames teach the long decoder the key: confirmed by the third frame.
TEST(PadsimKeyFrames, LearnKeyTakesTheKey) {
    const std::uint8_t key[5] = {0x12, 0x34, 0x56, 0x0A, 0x41};
    CFrameEncoder enc(EFrameKind::Key, key);
    enc.SetFrameNumber(5);
    Bytes stream;
    for (int i = 0; i < 5; ++i) {
        EncodedFrame f;
        std::string error;
        ASSERT_TRUE(enc.Encode({}, EFault::None, &f, &error)) << error;
        stream.insert(stream.end(), f.bytes.begin(), f.bytes.end());
    }
    // Completes frame 9; without it the results would end at frame 8, one entry short.
    stream.push_back(0xC6);
    CLongFrameDecoder dec(std::array<std::uint8_t, 5>{}.data());
    // One entry for each completed frame. Frames 5 and 6 give 0, as the key is not confirmed yet;
    // 7, 8 and 9 give 1.
    std::vector<int> results;
    for (std::uint8_t b : stream)
        if (dec.PushByte(b)) results.push_back(dec.LearnKey());
    // The start-up completion, then frames 5..9.
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(std::vector<std::uint8_t>(dec.Key(), dec.Key() + 5),
              std::vector<std::uint8_t>(key, key + 5));
}

}  // namespace
