/*
 * Turns a mode number into a decoder through the mode table. Only modes with long frames can move
 * the descrambling switch, so mode 3 keeps whatever mode 0 or 1 set before.
 */
#include "decoding/decoder_selection.h"

#include "core/protocol_modes.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"

CFrameDecoder& SelectDecoderForMode(std::int32_t mode, CFrameDecoder& shortDecoder,
                                    CLongFrameDecoder& longDecoder) {
    const ProtocolMode& m = ProtocolModeOf(mode);
    if (m.frames == FrameKind::kShort) return shortDecoder;
    if (m.descrambling == Descrambling::kOn) longDecoder.SetDescramble(1);
    if (m.descrambling == Descrambling::kOff) longDecoder.SetDescramble(0);
    return longDecoder;
}
