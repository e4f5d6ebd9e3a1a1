/*
 * Tests the long frame decoder on ten-byte frames that carry a position, pressure, a running frame
 * number, an aux value and a checksum. A frame is decoded when the header of the following frame
 * arrives, or earlier if a sample is taken while the line is silent. Most tests start from Synced,
 * which has accepted frame 1 and holds the next header, so frame 2 is the one that passes next.
 * The recorded frame number carries over from one call of Next to the following one, which makes
 * the order of the calls part of each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "decoding/long_frame_decoder.h"
#include "unit/decoding/drive.h"

using padframes::Bytes;
using padframes::LongFrame;

namespace {
constexpr std::uint8_t kZeroKey[5] = {};
constexpr std::uint8_t kKey[5] = {0x13, 0x5A, 0x2C, 0x71, 0x06};

// A plain frame: X -133, Y 1, pressure 64, number 2, aux 0.
const Bytes kFrame2 = {0xC4, 0x05, 0x01, 0x7F, 0x1F, 0x40, 0x02, 0x00, 0x00, 0x2A};

// A long decoder at window 1, brought past start-up: the first header has
// been dropped, frame 1 decoded, and the header opening the next frame is
// at the start of the buffer.
struct Synced {
    CLongFrameDecoder d;
    explicit Synced(const std::uint8_t* key = kZeroKey, bool scrambled = false) : d(key) {
        // Descrambling has to be set before the first frame is fed, since a scrambled frame 1
        // would otherwise fail its checksum and leave no number for frame 2 to follow.
        d.SetDescramble(scrambled);
        d.ResetFilter(1);
        Bytes in = LongFrame(0, 0, 10, 1, 0, true, scrambled ? key : nullptr);
        in.push_back(0xC4);
        const auto s = Feed(d, in, 0);
        // One sample is from the start-up pass, the other from frame 1, which the pushed header
        // completes.
        EXPECT_EQ(s.size(), 2u);
        EXPECT_EQ(d.PrevFrameNumber(), 1);
        EXPECT_EQ(d.Length(), 1);
    }
    // Feeds the frame's bytes after the header already held, then the header
    // of the following frame.
    std::vector<Sample> Next(const Bytes& frame, std::uint8_t nextHeader = 0xC4) {
        // The frame's own header byte is skipped, so its valid bit has no effect here. To open a
        // frame with an invalid header, pass 0xC0 as nextHeader in the call before it.
        Bytes in(frame.begin() + 1, frame.end());
        in.push_back(nextHeader);
        // Threshold 1: a rejected frame leaves the filter empty.
        return Feed(d, in, 1);
    }
};
}  // namespace

TEST(LongDecoder, ConstructionState) {
    CLongFrameDecoder d(kKey);
    EXPECT_EQ(d.Length(), 0);
    EXPECT_EQ(d.Window(), 1);
    EXPECT_EQ(d.PrevFrameNumber(), 0);
    EXPECT_EQ(d.LearnCount(), 0);
    EXPECT_FALSE(d.Descrambling());
    EXPECT_EQ(0, std::memcmp(d.Key(), kKey, 5));
}

TEST(LongDecoder, StartUpDropsOneByteFrameThenFrameNumberOnePasses) {
    CLongFrameDecoder d(kZeroKey);
    d.ResetFilter(1);
    // The recorded number is 0 after construction, so the first real frame must have number 1 to
    // pass. Three headers go in, and each gives one sample.
    Bytes in = LongFrame(100, -200, 30, 1, 7);
    padframes::Append(in, LongFrame(101, -201, 31, 2, 8));
    in.push_back(0xC4);
    const auto s = Feed(d, in, 0);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].width, 0);
    EXPECT_EQ(s[1], (Sample{100, -200, 30, 0, 1, 7}));
    EXPECT_EQ(s[2], (Sample{101, -201, 31, 0, 2, 8}));
}

TEST(LongDecoder, ExampleFrameDecodes) {
    Synced f;
    // The last byte of this frame is the low seven bits of the sum of the nine before it: they add
    // up to 0x1AA, which gives 0x2A. The header is part of that sum.
    const auto s = f.Next(kFrame2, 0xC0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Sample{-133, 1, 64, 0, 2, 0}));
    EXPECT_EQ(f.d.Length(), 1);
    EXPECT_EQ(f.d.Buffer()[0], 0xC0);
    EXPECT_TRUE(f.d.HeaderAtStart());
    EXPECT_EQ(f.d.FrameValid(), 0u) << "valid bit of the further header";
}

TEST(LongDecoder, RejectionsTable) {
    struct Case {
        const char* what;
        bool openedByInvalidHeader;
        Bytes frame;
        const char* diagnostic;
        int aux1, aux2;
    } cases[] = {
        {"checksum",
         false,
         {0xC4, 0x05, 0x01, 0x7F, 0x1F, 0x40, 0x02, 0x00, 0x00, 0x2B},
         "************ INVALID  CHECKSUM  iCnt = 1 \n",
         0,
         0},
        {"frame number", false, LongFrame(5, 5, 50, 3, 9),
         "************ INVALID FRAME NR   iCnt = 1 \n", 3, 9},
        {"valid bit", true, LongFrame(5, 5, 50, 3, 9, false),
         "************ INVALID FRAME RECEIVED iCnt = 1 \n", 3, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Synced f;
        // Window 4 differs from the 1 set by Synced, so the checks below can tell a filter that
        // was emptied from one whose window was lost too.
        f.d.ResetFilter(4);
        if (c.openedByInvalidHeader) {
            // Frame 2 is accepted and puts one sample in the filter, while its closing header 0xC0
            // opens frame 3 without the valid bit. Frame 3 then has the right number, leaving the
            // valid bit as the reason for its rejection.
            EXPECT_EQ(f.Next(LongFrame(1, 1, 50, 2), 0xC0)[0].width, 50);
        }
        EXPECT_EQ(f.d.Count(), c.openedByInvalidHeader ? 1 : 0);
        const auto s = f.Next(c.frame);
        ASSERT_EQ(s.size(), 1u);
        // The position and pressure of a rejected frame are zeroed. After a number or valid bit
        // failure the frame number and aux value still come through, here 3 and 9; after a
        // checksum failure they are 0 as well.
        EXPECT_EQ(s[0], (Sample{0, 0, 0, 0, c.aux1, c.aux2}));
        EXPECT_STREQ(f.d.LastDiagnostic(), c.diagnostic);
        EXPECT_EQ(f.d.Count(), 0) << "filter reset";
        EXPECT_EQ(f.d.Window(), 4);
        EXPECT_EQ(f.d.Length(), 1);
    }
}

TEST(LongDecoder, DamagedFrameCostsTwoSamples) {
    Synced f;
    EXPECT_EQ(f.Next({0xC4, 0x05, 0x01, 0x7F, 0x1F, 0x40, 0x02, 0x00, 0x00, 0x2B})[0].width, 0);
    EXPECT_EQ(f.d.PrevFrameNumber(), 1) << "checksum failure records no number";
    // Frame 3 is intact but does not follow the recorded 1. Its number is recorded even so, which
    // lets frame 4 pass.
    EXPECT_EQ(f.Next(LongFrame(3, 3, 40, 3))[0].width, 0);
    EXPECT_EQ(f.Next(LongFrame(4, 4, 40, 4))[0], (Sample{4, 4, 40, 0, 4, 0}));
}

TEST(LongDecoder, FrameNumbersWrapAfter16383) {
    Synced f;
    const struct {
        int number;
        bool passes;
    } seq[] = {{2, true},      {16382, false}, {16383, true}, {0, true},  {1, true},
               {16383, false}, {1, false},     {2, true},     {2, false}, {3, true}};
    for (const auto& step : seq) {
        const auto s = f.Next(LongFrame(9, 9, 20, step.number));
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].width != 0, step.passes) << "frame " << step.number;
    }
}

TEST(LongDecoder, ScrambledFramesDecodeWithTheKey) {
    Synced f(kKey, true);
    const auto s = f.Next(LongFrame(-1234, 987, 100, 2, 77, true, kKey));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Sample{-1234, 987, 100, 0, 2, 77}));
    // The same scrambled bytes without descrambling fail the checksum.
    Synced plain(kKey, false);
    EXPECT_EQ(plain.Next(LongFrame(-1234, 987, 100, 2, 77, true, kKey))[0].width, 0);
}

TEST(LongDecoder, DescrambleIsItsOwnInverse) {
    CLongFrameDecoder d(kKey);
    const Bytes wire = LongFrame(-5, 6, 7, 8, 9, true, kKey);
    const Bytes plain = LongFrame(-5, 6, 7, 8, 9);
    // The bytes go straight into the buffer and no sample is taken, so Descramble is the one step
    // that changes them.
    for (auto b : wire) d.PushByte(b);
    d.Descramble();
    EXPECT_TRUE(d.ChecksumOk());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), d.Buffer()));
    d.Descramble();
    EXPECT_TRUE(std::equal(wire.begin(), wire.end(), d.Buffer()));
}

TEST(LongDecoder, ExtraBytesDisappearWithTheFrame) {
    Synced f;
    Bytes frame = LongFrame(11, 12, 13, 2, 5);
    // The frame is now twelve bytes long. The first ten are decoded and the two extra ones are
    // removed with them, so frame 3 starts cleanly at its header.
    frame.push_back(0x55);
    frame.push_back(0x66);
    const auto s = f.Next(frame, 0xC4);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Sample{11, 12, 13, 0, 2, 5}));
    EXPECT_EQ(f.d.Length(), 1);
    EXPECT_EQ(f.Next(LongFrame(1, 2, 3, 3))[0], (Sample{1, 2, 3, 0, 3, 0}));
}

TEST(LongDecoder, OneByteShortFailsTheChecksum) {
    Synced f;
    Bytes frame = LongFrame(11, 12, 13, 2);
    // The byte removed is the checksum itself. A short frame is reported here as a checksum
    // failure, with no message of its own.
    frame.pop_back();
    EXPECT_EQ(f.Next(frame)[0].width, 0);
    EXPECT_STREQ(f.d.LastDiagnostic(), "************ INVALID  CHECKSUM  iCnt = 1 \n");
}

TEST(LongDecoder, NearlyFullBuffer) {
    // With a header at the start the frame there gets one decode attempt at
    // 981 bytes; the next byte then empties the buffer.
    Synced f;
    EXPECT_TRUE(f.d.HeaderAtStart());
    // Synced already holds one header byte, so 979 more bring the length to 980.
    for (int i = 1; i < 980; ++i) ASSERT_FALSE(f.d.PushByte(0x11)) << i;
    EXPECT_EQ(f.d.Length(), 980);
    ASSERT_TRUE(f.d.PushByte(0x11));
    EXPECT_EQ(f.d.Length(), 981);
    EXPECT_EQ(TakeSample(f.d, 0).width, 0);
    EXPECT_FALSE(f.d.HeaderAtStart());
    EXPECT_EQ(f.d.Length(), 981);
    // The byte that empties the buffer is not kept either: the length is 0 afterwards, not 1.
    EXPECT_FALSE(f.d.PushByte(0x11));
    EXPECT_EQ(f.d.Length(), 0);

    // Without a header at the start the buffer is emptied at once.
    CLongFrameDecoder d(kZeroKey);
    for (int i = 0; i < 980; ++i) d.PushByte(0x22);
    EXPECT_FALSE(d.PushByte(0x22));
    EXPECT_EQ(d.Length(), 0);
}

TEST(LongDecoder, SilentLineDecodesAWholeFrameOnce) {
    Synced f;
    const Bytes frame = LongFrame(21, 22, 23, 2);
    for (std::size_t i = 1; i < frame.size(); ++i) ASSERT_FALSE(f.d.PushByte(frame[i]));
    EXPECT_EQ(TakeSample(f.d, 0), (Sample{21, 22, 23, 0, 2, 0}));
    EXPECT_EQ(f.d.Length(), 10) << "nothing pending: the frame stays";
    // When the next header comes the same frame repeats its number.
    ASSERT_TRUE(f.d.PushByte(0xC4));
    // Number 2 was recorded by the silent pass, so the same frame now fails as a repeat.
    EXPECT_EQ(TakeSample(f.d, 0).width, 0);
    EXPECT_STREQ(f.d.LastDiagnostic(), "************ INVALID FRAME NR   iCnt = 1 \n");
}

TEST(LongDecoder, SilentLineLosesAPartFrame) {
    for (bool scrambled : {false, true}) {
        Synced f(kKey, scrambled);
        const Bytes frame = LongFrame(21, 22, 23, 2, 0, true, scrambled ? kKey : nullptr);
        // With the header already held this makes six bytes, too few for a frame. Taking a sample
        // now fails and clears the valid bit, and the remaining bytes cannot bring it back.
        for (int i = 1; i < 6; ++i) f.d.PushByte(frame[i]);
        EXPECT_EQ(TakeSample(f.d, 0).width, 0);
        EXPECT_EQ(f.d.FrameValid(), 0u);
        for (std::size_t i = 6; i < frame.size(); ++i) f.d.PushByte(frame[i]);
        ASSERT_TRUE(f.d.PushByte(0xC4));
        EXPECT_EQ(TakeSample(f.d, 0).width, 0) << "scrambled " << scrambled;
        // Plain, the repeated frame passed the number test before its valid
        // bit failed, so frame 3 follows; scrambled, it failed the checksum
        // and recorded no number, so frame 3 breaks the sequence too.
        EXPECT_EQ(f.Next(LongFrame(1, 1, 9, 3, 0, true, scrambled ? kKey : nullptr))[0].width,
                  scrambled ? 0 : 9);
        // Frame 3 was recorded whether it passed or not, so frame 4 is accepted in both runs.
        EXPECT_EQ(f.Next(LongFrame(1, 1, 9, 4, 0, true, scrambled ? kKey : nullptr))[0].width, 9);
    }
}

TEST(LongDecoder, ResetClearsFrameState) {
    Synced f;
    f.d.Reset();
    EXPECT_EQ(f.d.Length(), 0);
    EXPECT_EQ(f.d.PrevFrameNumber(), 0);
    EXPECT_FALSE(f.d.HeaderAtStart());
    EXPECT_EQ(f.d.LearnCount(), 0);
}

TEST(LongDecoder, NullLineChangesNothing) {
    Synced f;
    const Bytes frame = LongFrame(21, 22, 23, 2);
    for (std::size_t i = 1; i < frame.size(); ++i) f.d.PushByte(frame[i]);
    ASSERT_TRUE(f.d.PushByte(0xC4));
    f.d.DecodeFrame(nullptr);
    // The ten bytes of the frame and the header after it are all still there, and the recorded
    // number is unchanged, so the real call below can decode the frame.
    EXPECT_EQ(f.d.Length(), 11);
    EXPECT_EQ(f.d.PrevFrameNumber(), 1);
    EXPECT_EQ(TakeSample(f.d, 0), (Sample{21, 22, 23, 0, 2, 0}));
}
