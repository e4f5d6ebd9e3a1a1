/*
 * Checks byte by byte how a pen sample becomes a frame on the wire. Fixed frames settle the plain
 * layout, and the scrambled and key frames are then measured against it. Long frames take their
 * number from the encoder, which moves on with each frame sent, so the order of calls on one
 * encoder matters. A refused sample must leave both the output and that number alone.
 */
#include "frame_encoder.h"

#include <gtest/gtest.h>

#include "core/key_masks.h"

namespace {

using namespace padsim;

// EXPECT and not ASSERT, because gtest's fatal checks return without a value and do not compile in
// a function that returns Bytes.
Bytes EncodeOk(CFrameEncoder& enc, Sample s, EFault fault = EFault::None) {
    EncodedFrame f;
    std::string error;
    EXPECT_TRUE(enc.Encode(s, fault, &f, &error)) << error;
    return f.bytes;
}

TEST(FrameEncoder, KnownFrames) {
    CFrameEncoder shortEnc(EFrameKind::Short);
    // Each coordinate goes out negated, as 12-bit two's complement, low seven bits first. x -133
    // becomes 133 = 5 + 128 * 1, sent as 05 01; y 1 becomes -1 = 0xFFF, sent as 7F 1F.
    EXPECT_EQ(EncodeOk(shortEnc, {-133, 1, 64}), (Bytes{0xC4, 0x05, 0x01, 0x7F, 0x1F, 0x40}));
    // The ends of the range: 2048 becomes -2048 = 0x800 (00 10) and -2047 becomes 0x7FF (7F 0F).
    EXPECT_EQ(EncodeOk(shortEnc, {2048, -2047, 0}), (Bytes{0xC4, 0x00, 0x10, 0x7F, 0x0F, 0x00}));

    CFrameEncoder longEnc(EFrameKind::LongPlain);
    longEnc.SetFrameNumber(2);
    // The first nine bytes add up to 426, whose low seven bits are 42, the closing 2A.
    EXPECT_EQ(EncodeOk(longEnc, {-133, 1, 64}),
              (Bytes{0xC4, 0x05, 0x01, 0x7F, 0x1F, 0x40, 0x02, 0x00, 0x00, 0x2A}));
    EXPECT_EQ(longEnc.NextFrameNumber(), 3u);
}

TEST(FrameEncoder, ScrambledFramesXorTheKeyAndKeepThePlainChecksum) {
    const std::uint8_t key[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    CFrameEncoder enc(EFrameKind::LongScrambled, key);
    enc.SetFrameNumber(2);
    Bytes f = EncodeOk(enc, {-133, 1, 64});
    const Bytes plain = {0xC4, 0x05, 0x01, 0x7F, 0x1F, 0x40, 0x02, 0x00, 0x00, 0x2A};
    for (int i = 0; i < 10; ++i) {
        // Only bytes 1 to 5, coordinates and pressure, are scrambled. The checksum stays 2A, so a
        // receiver has to take the key off before it checks the sum.
        std::uint8_t want = (i >= 1 && i <= 5) ? plain[i] ^ key[i - 1] : plain[i];
        EXPECT_EQ(f[i], want) << i;
    }
}

TEST(FrameEncoder, KeyFramesCarryTheMaskedKey) {
    const std::uint8_t key[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    CFrameEncoder enc(EFrameKind::Key, key);
    enc.SetFrameNumber(5);
    Bytes f = EncodeOk(enc, {});
    EXPECT_EQ(f[0], 0xC6);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(f[i], key[i - 1] ^ kLearningMask[i - 1]);
    // The checksum covers the key itself, not its masked form, so the key is put back before
    // summing.
    std::uint8_t plain[10];
    for (int i = 0; i < 10; ++i) plain[i] = f[i];
    for (int i = 1; i <= 5; ++i) plain[i] = key[i - 1];
    EXPECT_EQ(f[9], LongChecksum(plain));
}

// Keys with bit 7 set in every byte: the encoder must still keep every byte
// after the header a data byte, for every kind, across the whole range.
TEST(FrameEncoder, WireBytesAfterTheHeaderHaveBit7Clear) {
    // The last byte, which scrambles the pressure, has bit 7 clear; with it set, the pressures
    // below 128 used here would be refused.
    const std::uint8_t key[5] = {0x80, 0xFF, 0x81, 0xC3, 0x00};
    const EFrameKind kinds[] = {EFrameKind::Short, EFrameKind::LongPlain,
                                EFrameKind::LongScrambled};
    for (EFrameKind kind : kinds) {
        CFrameEncoder enc(kind, key);
        // 315 steps of 13 lead from -2047 to exactly 2048, and y = 1 - v runs the same range
        // backwards, so both ends are tried on both axes.
        for (std::int32_t v = -2047; v <= 2048; v += 13) {
            for (std::uint32_t p : {0u, 1u, 64u, 127u}) {
                EncodedFrame f;
                std::string error;
                ASSERT_TRUE(enc.Encode({v, -v + 1, p}, EFault::None, &f, &error)) << error;
                EXPECT_GE(f.bytes[0], 0xC0);
                for (std::size_t i = 1; i < f.bytes.size(); ++i)
                    ASSERT_EQ(f.bytes[i] & 0x80, 0)
                        << KindName(kind) << " v " << v << " byte " << i;
            }
        }
    }
}

TEST(FrameEncoder, RefusesWhatCannotBeSent) {
    const std::uint8_t lowKey[5] = {};
    const std::uint8_t highKey[5] = {0, 0, 0, 0, 0x80};
    // XOR with the mask turns this first byte into 0x80, which no data byte may be.
    const std::uint8_t badKeyForMask[5] = {static_cast<std::uint8_t>(kLearningMask[0] ^ 0x80), 0, 0,
                                           0, 0};
    struct Row {
        const char* what;
        EFrameKind kind;
        const std::uint8_t* key;
        Sample s;
        EFault fault;
        std::uint8_t aux;
        const char* errorPart;
    };
    // The coordinate rows lie one step outside the range: -2048 would negate to 2048, and 2049 to
    // -2049, neither of which fits 12 bits.
    const Row rows[] = {
        {"x too small", EFrameKind::Short, lowKey, {-2048, 0, 1}, EFault::None, 0, "x -2048"},
        {"y too large", EFrameKind::LongPlain, lowKey, {0, 2049, 1}, EFault::None, 0, "y 2049"},
        {"short pressure", EFrameKind::Short, lowKey, {0, 0, 128}, EFault::None, 0, "0..127"},
        {"plain pressure bit 7",
         EFrameKind::LongPlain,
         lowKey,
         {0, 0, 200},
         EFault::None,
         0,
         "bit 7"},
        {"pressure over 255",
         EFrameKind::LongPlain,
         lowKey,
         {0, 0, 256},
         EFault::None,
         0,
         "0..255"},
        {"key needs high pressure",
         EFrameKind::LongScrambled,
         highKey,
         {0, 0, 100},
         EFault::None,
         0,
         "128..255"},
        {"key byte under mask", EFrameKind::Key, badKeyForMask, {}, EFault::None, 0, "key byte 0"},
        {"aux bit 7", EFrameKind::LongPlain, lowKey, {0, 0, 1}, EFault::None, 128, "auxiliary"},
        {"short checksum",
         EFrameKind::Short,
         lowKey,
         {0, 0, 1},
         EFault::BadChecksum,
         0,
         "checksum"},
        {"short number",
         EFrameKind::Short,
         lowKey,
         {0, 0, 1},
         EFault::SkipFrameNumber,
         0,
         "frame number"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CFrameEncoder enc(r.kind, r.key);
        enc.SetAux(r.aux);
        EncodedFrame f;
        // Filled beforehand, so that a refusal that clears or overwrites the output shows.
        f.bytes = {0x55};
        std::string error;
        EXPECT_FALSE(enc.Encode(r.s, r.fault, &f, &error));
        EXPECT_NE(error.find(r.errorPart), std::string::npos) << error;
        EXPECT_EQ(f.bytes, Bytes{0x55});       // untouched
        EXPECT_EQ(enc.NextFrameNumber(), 1u);  // no number used up
    }
    // Under a key with bit 7 in its pressure byte, high pressures go through.
    CFrameEncoder enc(EFrameKind::LongScrambled, highKey);
    // 200 is 0xC8 and goes out as 0x48, below 0x80. The 100 refused above would have become 0xE4,
    // with bit 7 set.
    EXPECT_EQ(EncodeOk(enc, {0, 0, 200})[5], 200 ^ 0x80);
}

TEST(FrameEncoder, FaultsChangeTheBytes) {
    CFrameEncoder ref(EFrameKind::LongPlain);
    const Bytes good = EncodeOk(ref, {10, 20, 30});
    struct Row {
        EFault fault;
        std::size_t length;
    };
    for (Row r : {Row{EFault::BadChecksum, 10}, Row{EFault::ResyncByte, 11},
                  Row{EFault::MissingByte, 9}, Row{EFault::NoValidBit, 10}}) {
        SCOPED_TRACE(FaultName(r.fault));
        // A new encoder for each fault gives the frame the same number as the good one, so a
        // difference in the bytes comes from the fault alone.
        CFrameEncoder enc(EFrameKind::LongPlain);
        Bytes f = EncodeOk(enc, {10, 20, 30}, r.fault);
        EXPECT_EQ(f.size(), r.length);
        EXPECT_NE(f, good);
    }
    CFrameEncoder enc(EFrameKind::LongPlain);
    EncodedFrame f;
    std::string error;
    // Number 1 is passed over: the frame carries 2 and the next will be 3.
    ASSERT_TRUE(enc.Encode({}, EFault::SkipFrameNumber, &f, &error));
    EXPECT_EQ(f.frameNumber, 2u);
    EXPECT_EQ(enc.NextFrameNumber(), 3u);
    ASSERT_TRUE(enc.Encode({}, EFault::Noise, &f, &error));
    ASSERT_GT(f.bytes.size(), 10u);
    // No byte after the first may look like a header, or the noise would start a new frame.
    for (std::size_t i = 1; i < f.bytes.size(); ++i) EXPECT_LT(f.bytes[i], 0x80);
}

TEST(FrameEncoder, FrameNumbersWrapAfter16383) {
    CFrameEncoder enc(EFrameKind::LongPlain);
    enc.SetFrameNumber(16383);
    Bytes a = EncodeOk(enc, {});
    Bytes b = EncodeOk(enc, {});
    // The number is 14 bits, low seven first: 16383 = 127 + 128 * 127. After it comes 0, not the 1
    // a new encoder starts with.
    EXPECT_EQ(a[6] + 128 * a[7], 16383);
    EXPECT_EQ(b[6] + 128 * b[7], 0);
}

}  // namespace
