// Key learning: key frames carry the pad's key under the learning mask; a
// run of three consecutive key frames with the same key confirms it.
#include <cstring>
#include <limits>

#include "decoding/long_frame_decoder.h"

namespace {
constexpr BYTE kKeyFrameBit = 0x02;
}  // namespace

BOOL CLongFrameDecoder::LearnKey() {
    if (m_length < kFrameLength) {
        ConsumeFrame();
        return 0;
    }
    // The candidate becomes the key at once, before any test.
    for (int i = 1; i <= kKeyLength; ++i) {
        m_buffer[i] ^= kLearningMask[i - 1];
        m_key[i - 1] = m_buffer[i];
    }
    if (!ChecksumOk() || !(m_buffer[0] & kKeyFrameBit)) {
        ConsumeFrame();
        return 0;
    }
    if (!CheckFrameNumber(nullptr)) m_learnCount = 0;
    if (m_learnCount == 0) {
        std::memcpy(m_runKey, m_key, kKeyLength);
    } else if (std::memcmp(m_key, m_runKey, kKeyLength) != 0) {
        ConsumeFrame();
        m_learnCount = 0;
        return 0;
    }
    ConsumeFrame();
    const std::int32_t before = m_learnCount;
    // Saturates instead of overflowing on an endless run.
    if (m_learnCount < std::numeric_limits<std::int32_t>::max()) ++m_learnCount;
    if (before < 2) return 0;
    // ConsumeFrame took this bit from the header that completed the frame.
    if (!m_frameValid) return 0;
    return 1;
}
