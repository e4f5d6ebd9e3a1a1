// Drives a decoder through the worker's sampling step: a sample for every
// completed frame, before the next byte.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "core/line.h"
#include "decoding/frame_decoder.h"
#include "decoding/sampling_step.h"
#include "support/pad_frames.h"

struct Sample {
    int x, y, width, speed, aux1, aux2;
    bool operator==(const Sample&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Sample& s) {
    return os << "{" << s.x << "," << s.y << " w" << s.width << " s" << s.speed << " a" << s.aux1
              << "," << s.aux2 << "}";
}

inline Sample AsSample(const CLine& line) {
    return {line.m_x, line.m_y, line.m_width, line.m_speed, line.m_aux1, line.m_aux2};
}

// One sample straight from the decoder, as a pass makes it.
inline Sample TakeSample(CFrameDecoder& d, int threshold) {
    std::unique_ptr<CLine> line(d.MakeSample(threshold));
    return AsSample(*line);
}

inline std::vector<Sample> Feed(CFrameDecoder& d, const padframes::Bytes& bytes,
                                int threshold = 5) {
    CSamplingStep step;
    step.SampleFrom(d, threshold);
    std::vector<Sample> out;
    for (auto b : bytes) {
        const SamplingOutcome pass = step.OnByte(b);
        if (pass.passed) out.push_back(AsSample(*pass.sample));
    }
    return out;
}
