/*
 * Checks which of two given decoders a mode selects, and what the choice does to the long
 * decoder's descrambling: mode 1 turns it off, the other modes tried leave it on.
 */
#include <gtest/gtest.h>

#include "decoding/decoder_selection.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"

TEST(DecoderSelection, ModesPickTheirDecoder) {
    const std::uint8_t zero[5] = {};
    struct Case {
        int mode;
        bool isLong;
        int descrambleAfter;  // starting from 1
    } cases[] = {{0, true, 1},  {1, true, 0},   {2, false, 1}, {3, true, 1},
                 {4, false, 1}, {-1, false, 1}, {99, false, 1}};
    for (const auto& c : cases) {
        CFrameDecoder s;
        CLongFrameDecoder l(zero);
        l.SetDescramble(1);
        CFrameDecoder& chosen = SelectDecoderForMode(c.mode, s, l);
        // The result refers to one of the two arguments, so comparing addresses tells which was
        // chosen.
        EXPECT_EQ(&chosen == &l, c.isLong) << c.mode;
        EXPECT_EQ(l.Descrambling(), c.descrambleAfter) << c.mode;
    }
}
