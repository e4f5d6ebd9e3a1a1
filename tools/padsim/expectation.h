// What the driver's decoder makes of each frame padsim sends, before the
// smoothing filter: the decoded values, or that the frame is dropped (a
// sample without pressure). Follows the decoder's rules for a stream that
// starts at load: frame numbers are checked against the previous frame that
// reached the test (0 at load), a checksum or length failure leaves that
// number unchanged, so the frame after it fails as well.
#pragma once

#include <cstdio>

#include "frame_encoder.h"

namespace padsim {

struct Expected {
    bool decoded = false;  // false: dropped, the decoder gives pressure 0
    const char* reason = "";
    Sample sample;
    std::uint32_t frameNumber = 0;
    std::uint8_t aux = 0;
};

class CDecodeExpectation {
public:
    explicit CDecodeExpectation(EFrameKind kind, std::uint32_t prevFrameNumber = 0)
        : m_kind(kind), m_prev(prevFrameNumber) {}
    Expected Next(const Sample& sent, const EncodedFrame& frame);

private:
    EFrameKind m_kind;
    std::uint32_t m_prev;
};

// The --emit CSV: one line per frame.
void WriteExpectedHeader(std::FILE* out);
void WriteExpected(std::FILE* out, std::size_t index, const Expected& e, EFault fault);

}  // namespace padsim
