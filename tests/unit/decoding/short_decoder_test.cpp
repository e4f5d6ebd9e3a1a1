/*
 * Tests the short frame decoder, whose frames are a header and five data bytes with no number or
 * checksum. A header does two jobs: it completes the frame before it, and its valid bit decides
 * whether the frame after it is accepted. The first header after construction therefore completes
 * an empty frame that is not valid. Synced takes that step in advance, so the byte lists fed to it
 * begin with data bytes and end with the header that closes the frame.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "unit/decoding/drive.h"

using padframes::Bytes;

namespace {
// The two headers differ only in bit 0x04, the value that FrameValid returns for a valid frame.
constexpr std::uint8_t kValidHeader = 0xC4;
constexpr std::uint8_t kInvalidHeader = 0xC0;

// A decoder synchronised on a valid header, with the filter at window 1 so
// that samples are the raw decoded values.
struct Synced {
    CFrameDecoder d;
    Synced() {
        d.ResetFilter(1);
        EXPECT_EQ(Feed(d, {kValidHeader}, 0).size(), 1u);  // the not-valid start-up frame
    }
};
}  // namespace

TEST(ShortDecoder, ConstructionState) {
    CFrameDecoder d;
    EXPECT_EQ(d.Length(), 0);
    EXPECT_EQ(d.FrameValid(), 0u);
    EXPECT_EQ(d.LastHeaderValid(), 0u);
    EXPECT_EQ(d.Window(), 1);
    EXPECT_EQ(d.Count(), 0);
}

TEST(ShortDecoder, FirstFrameAfterConstructionIsNotValid) {
    CFrameDecoder d;
    const auto s = Feed(d, {kValidHeader, 0x05, 0x01, 0x7F, 0x1F, 0x40, kValidHeader});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (Sample{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s[1], (Sample{-133, 1, 64, 0, 0, 0}));
    // The closing header is not kept in the buffer, but its valid bit is, ready for the next
    // frame.
    EXPECT_EQ(d.Length(), 0);
    EXPECT_EQ(d.FrameValid(), 4u);
}

TEST(ShortDecoder, FirstFrameDiagnostic) {
    CFrameDecoder d;
    Feed(d, {kValidHeader});
    // The valid bit decides the message here: the frame has no data bytes, yet it is not reported
    // as incomplete.
    EXPECT_STREQ(d.LastDiagnostic(), "************ INVALID FRAME RECEIVED iCnt = 0 \n");
}

TEST(ShortDecoder, DataBytesDecode) {
    struct Case {
        Bytes data;
        // Each coordinate is a 12-bit two's complement number, low seven bits first, with its sign
        // turned round. 0x05, 0x01 is 128 + 5 = 133 and gives -133; 0x7F, 0x1F is 4095, which
        // stands for -1, and gives 1. The range is thus -2047 to 2048.
        Sample expected;
    } cases[] = {
        {{0x05, 0x01, 0x7F, 0x1F, 0x40}, {-133, 1, 64, 0, 0, 0}},
        {{0x00, 0x10, 0x7F, 0x0F, 0x7F}, {2048, -2047, 127, 0, 0, 0}},
        {{0x7F, 0x0F, 0x00, 0x10, 0x00}, {-2047, 2048, 0, 0, 0, 0}},
        {{0x00, 0x00, 0x00, 0x00, 0x01}, {0, 0, 1, 0, 0, 0}},
        // bits 6 and 5 of bytes 2 and 4 are ignored
        {{0x05, 0x61, 0x7F, 0x7F, 0x40}, {-133, 1, 64, 0, 0, 0}},
        {{0x00, 0x70, 0x7F, 0x2F, 0x40}, {2048, -2047, 64, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Synced f;
        Bytes in = c.data;
        in.push_back(kValidHeader);
        const auto s = Feed(f.d, in, 0);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0], c.expected);
    }
}

TEST(ShortDecoder, EncodedFramesRoundTrip) {
    Synced f;
    const int points[][3] = {{0, 0, 1}, {-2047, 2048, 127}, {2048, -2047, 64}, {-1, 1, 5}};
    Bytes in;
    for (auto& p : points) padframes::Append(in, padframes::ShortFrame(p[0], p[1], p[2]));
    in.push_back(kValidHeader);
    // The Synced header opened the first frame, so the first encoded header
    // completes an empty frame.
    const auto s = Feed(f.d, Bytes(in.begin() + 1, in.end()), 0);
    ASSERT_EQ(s.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s[i], (Sample{points[i][0], points[i][1], points[i][2], 0, 0, 0}));
}

TEST(ShortDecoder, HeaderWithoutValidBitRejectsItsFrame) {
    Synced f;
    f.d.ResetFilter(4);
    // Two good frames fill the filter a little, then a frame opened by a
    // header without the valid bit.
    auto s = Feed(f.d, {0x05, 0x01, 0x7F, 0x1F, 0x40, kValidHeader, 0x05, 0x01, 0x7F, 0x1F, 0x40,
                        kInvalidHeader});
    ASSERT_EQ(s.size(), 2u);
    // The invalid header closes the second frame without harming it, since that frame was opened
    // by a valid one.
    EXPECT_EQ(f.d.Count(), 2);
    s = Feed(f.d, {0x05, 0x01, 0x7F, 0x1F, 0x40, kValidHeader});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Sample{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.d.Count(), 0) << "filter reset";
    EXPECT_EQ(f.d.Window(), 4) << "window kept";
    EXPECT_STREQ(f.d.LastDiagnostic(), "************ INVALID FRAME RECEIVED iCnt = 0 \n");
}

TEST(ShortDecoder, ShortAndLongDataRuns) {
    {
        Synced f;
        const auto s = Feed(f.d, {0x05, 0x01, 0x7F, 0x1F, kValidHeader});
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0], (Sample{0, 0, 0, 0, 0, 0}));
        // The count includes the closing header: four data bytes and one header make 5, where a
        // full frame has 6.
        EXPECT_STREQ(f.d.LastDiagnostic(), "************ INCOMPLETE  iCnt = 5 \n");
        EXPECT_EQ(f.d.Length(), 0);
        // The header that ended the incomplete frame still opens the next one as valid, so one
        // lost byte costs one frame.
        EXPECT_EQ(f.d.FrameValid(), 4u);
    }
    {
        Synced f;
        const auto s = Feed(f.d, {0x05, 0x01, 0x7F, 0x1F, 0x40, 0x33, 0x22, kValidHeader});
        ASSERT_EQ(s.size(), 1u);
        // The first five data bytes are used; 0x33 and 0x22 are dropped.
        EXPECT_EQ(s[0], (Sample{-133, 1, 64, 0, 0, 0}));
    }
}

TEST(ShortDecoder, ResyncByteDiscardsFrameSoFar) {
    Synced f;
    // 0x9F has its top bit set but is no header. It empties the buffer without completing a frame,
    // so no sample comes out.
    auto s = Feed(f.d, {0x11, 0x22, 0x9F});
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(f.d.Length(), 0);
    EXPECT_EQ(f.d.LastHeaderValid(), 0u);
    // Five data bytes after the resync decode under the valid bit of the
    // header that opened the frame.
    s = Feed(f.d, {0x05, 0x01, 0x7F, 0x1F, 0x40, kValidHeader});
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Sample{-133, 1, 64, 0, 0, 0}));
}

TEST(ShortDecoder, FullBufferStartsOver) {
    CFrameDecoder d;
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(d.PushByte(0x11));
    EXPECT_EQ(d.Length(), 1000);
    EXPECT_FALSE(d.PushByte(0x22));
    // The byte that finds the buffer full is kept as the first of the new contents.
    EXPECT_EQ(d.Length(), 1);
    EXPECT_EQ(d.Buffer()[0], 0x22);
}

TEST(ShortDecoder, NullLineChangesNothing) {
    Synced f;
    Feed(f.d, {0x05, 0x01, 0x7F});
    f.d.PushByte(kInvalidHeader);
    f.d.DecodeFrame(nullptr);
    EXPECT_EQ(f.d.Length(), 4);
    // The invalid header has arrived, but its bit becomes the frame's own only in a real decode.
    // Until then FrameValid still belongs to the frame being held.
    EXPECT_EQ(f.d.FrameValid(), 4u);
    EXPECT_EQ(f.d.LastHeaderValid(), 0u);
}

TEST(ShortDecoder, SilentLineDecodesWhatIsHeld) {
    Synced f;
    // The sixth byte takes the place of the closing header, so the buffer is long enough to
    // decode. Its value does not affect the sample.
    Feed(f.d, {0x05, 0x01, 0x7F, 0x1F, 0x40, 0x01});
    EXPECT_EQ(TakeSample(f.d, 0), (Sample{-133, 1, 64, 0, 0, 0}));
    Feed(f.d, {0x05, 0x01});
    EXPECT_EQ(TakeSample(f.d, 0), (Sample{0, 0, 0, 0, 0, 0}));
    // A count of 2 shows that the earlier silent pass emptied the buffer; otherwise the six old
    // bytes would be counted too.
    EXPECT_STREQ(f.d.LastDiagnostic(), "************ INCOMPLETE  iCnt = 2 \n");
}
