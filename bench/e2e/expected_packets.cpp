/*
 * Replays the frames byte by byte through the decoder chosen for the protocol mode and turns each
 * sample into the packet it should cause. A sample with width gives a packet at its own position;
 * the first one without width after that gives a lift, and further ones give nothing. Decoders and
 * pen state are local, so each call starts afresh.
 */
#include "expected_packets.h"

#include <memory>

#include "core/line.h"
#include "decoding/decoder_selection.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"

std::vector<ExpectedPacket> ExpectedPackets(int protocolMode,
                                            const std::vector<padsim::EncodedFrame>& frames,
                                            std::int32_t sumLen, std::int32_t threshold) {
    static const BYTE kNoKey[kKeyLength] = {};
    CFrameDecoder shortDecoder;
    CLongFrameDecoder longDecoder(kNoKey);
    CFrameDecoder* decoder = &SelectDecoderForMode(protocolMode, shortDecoder, longDecoder);
    decoder->ResetFilter(sumLen);

    std::vector<ExpectedPacket> out;
    bool penUp = true;
    std::int32_t lastX = 0, lastY = 0;
    auto sample = [&](long completedBy) {
        std::unique_ptr<CLine> s(decoder->MakeSample(threshold));
        if (s->m_width != 0) {
            penUp = false;
            lastX = s->m_x;
            lastY = s->m_y;
            out.push_back({s->m_x, s->m_y, s->m_width, completedBy});
        } else if (!penUp) {
            out.push_back({lastX, lastY, 0, completedBy});
            penUp = true;
        }
    };
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::uint8_t b : frames[f].bytes)
            if (decoder->PushByte(b)) sample(static_cast<long>(f));
    sample(-1);  // the pass one read time-out after the last byte
    return out;
}
