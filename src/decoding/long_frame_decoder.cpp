/*
 * Checks, unscrambles and decodes long frames at the front of the receive buffer. A frame is
 * complete only when the next header arrives, so IsFrameComplete notes where that header lies and
 * ConsumeFrame later moves it to the front, where the next frame grows behind it. DecodeFrame and
 * LearnKey both end by consuming, which must happen before another byte is pushed.
 */
#include "decoding/long_frame_decoder.h"

#include <cstring>

#include "core/line.h"

namespace {
// Fewer free places than this and a frame can no longer fit behind the
// bytes held.
constexpr std::int32_t kMinFreePlaces = 20;
}  // namespace

CLongFrameDecoder::CLongFrameDecoder(const BYTE key[kKeyLength])
    : m_key{},
      m_runKey{},
      m_learnCount(0),
      m_frameStart(0),
      m_framePending(0),
      m_headerAtStart(0),
      m_prevFrameNumber(0),
      m_descramble(0) {
    std::memcpy(m_key, key, kKeyLength);
}

// The key and the descrambling switch survive a reset.
void CLongFrameDecoder::Reset() {
    CFrameDecoder::Reset();
    m_frameStart = 0;
    m_framePending = 0;
    m_headerAtStart = 0;
    m_prevFrameNumber = 0;
    m_learnCount = 0;
}

BOOL CLongFrameDecoder::IsFrameComplete() {
    if (BaseIsFrameComplete()) {
        // The header that ends this frame opens the next one.
        m_frameStart = m_length - 1;
        m_framePending = 1;
        return 1;
    }
    // True from 981 bytes on. The forced attempt has no pending header, so ConsumeFrame keeps the
    // length but clears m_headerAtStart; the next data byte then empties the buffer.
    if (kBufferSize - m_length < kMinFreePlaces) {
        // The frame at the start gets one decode attempt without a header
        // behind it; anything else is lost.
        if (m_headerAtStart) return 1;
        m_length = 0;
    }
    return 0;
}

// Works in place, so a second call on the same frame would scramble it again.
void CLongFrameDecoder::Descramble() {
    for (int i = 1; i <= kKeyLength; ++i) m_buffer[i] ^= m_key[i - 1];
}

BOOL CLongFrameDecoder::ChecksumOk() const {
    BYTE sum = 0;
    for (int i = 0; i < 9; ++i) sum = static_cast<BYTE>(sum + m_buffer[i]);
    return (sum & 0x7F) == m_buffer[9];
}

// Bytes 5 and 2 give 5 + 128 * 2 = 261.
BOOL CLongFrameDecoder::CheckFrameNumber(CLine* line) {
    const std::int32_t n = m_buffer[6] + 128 * m_buffer[7];
    if (line) {
        line->m_aux1 = n;
        line->m_aux2 = m_buffer[8];
    }
    // The pad's counter has 14 bits: frame 0 follows frame 16383.
    const BOOL follows = n == (m_prevFrameNumber + 1) % kFrameNumberCount;
    // Stored even after a gap, so a lost frame costs one rejection and counting goes on from the
    // new number.
    m_prevFrameNumber = n;
    return follows;
}

// With ten frame bytes and the header at index 10, the header moves to index 0 and the length
// falls from 11 to 1.
void CLongFrameDecoder::ConsumeFrame() {
    if (m_framePending) {
        for (std::int32_t i = m_frameStart; i < m_length; ++i)
            m_buffer[i - m_frameStart] = m_buffer[i];
    }
    m_headerAtStart = m_framePending;
    m_length -= m_frameStart;
    m_framePending = 0;
    m_frameStart = 0;
    // The closing header's flag belongs to the frame it opens, so it takes effect only now.
    m_frameValid = m_lastHeaderValid;
    m_lastHeaderValid = 0;
}

void CLongFrameDecoder::DropFrame() {
    ResetFilter(m_window);
    ConsumeFrame();
}

void CLongFrameDecoder::DecodeFrame(CLine* line) {
    if (!line) return;
    if (m_descramble) Descramble();
    if (!ChecksumOk()) {
        DropFrame();
        // The count is what the drop left: 1 when a closing header was carried over.
        Diagnostic("************ INVALID  CHECKSUM  iCnt = %d \n", m_length);
        return;
    }
    if (m_length < kFrameLength) {
        DropFrame();
        Diagnostic("************ INCOMPLETE  iCnt = %d \n", m_length);
        return;
    }
    if (!CheckFrameNumber(line)) {
        DropFrame();
        Diagnostic("************ INVALID FRAME NR   iCnt = %d \n", m_length);
        return;
    }
    if (!m_frameValid) {
        DropFrame();
        Diagnostic("************ INVALID FRAME RECEIVED iCnt = %d \n", m_length);
        return;
    }
    line->m_x = DecodeCoordinate(m_buffer[1] & 0x7F, m_buffer[2]);
    line->m_y = DecodeCoordinate(m_buffer[3] & 0x7F, m_buffer[4]);
    line->m_width = m_buffer[5];
    // Comes last because moving the header overwrites the front of the frame just read.
    ConsumeFrame();
}
