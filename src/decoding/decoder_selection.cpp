#include "decoding/decoder_selection.h"

#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"

CFrameDecoder& SelectDecoderForMode(std::int32_t mode, CFrameDecoder& shortDecoder,
                                    CLongFrameDecoder& longDecoder) {
    switch (mode) {
        case 0:
            longDecoder.SetDescramble(1);
            return longDecoder;
        case 1:
            longDecoder.SetDescramble(0);
            return longDecoder;
        case 3:
            return longDecoder;
        default:
            return shortDecoder;
    }
}
