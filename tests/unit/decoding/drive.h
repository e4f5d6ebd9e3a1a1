// Drives a decoder as the acquisition worker does: a sample for every
// completed frame, before the next byte.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "core/line.h"
#include "decoding/frame_decoder.h"
#include "support/pad_frames.h"

struct Sample {
    int x, y, width, speed, aux1, aux2;
    bool operator==(const Sample&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Sample& s) {
    return os << "{" << s.x << "," << s.y << " w" << s.width << " s" << s.speed << " a"
              << s.aux1 << "," << s.aux2 << "}";
}

inline Sample TakeSample(CFrameDecoder& d, int threshold) {
    std::unique_ptr<CLine> line(d.MakeSample(threshold));
    return {line->m_x, line->m_y, line->m_width, line->m_speed, line->m_aux1, line->m_aux2};
}

inline std::vector<Sample> Feed(CFrameDecoder& d, const padframes::Bytes& bytes,
                                int threshold = 5) {
    std::vector<Sample> out;
    for (auto b : bytes)
        if (d.PushByte(b)) out.push_back(TakeSample(d, threshold));
    return out;
}
