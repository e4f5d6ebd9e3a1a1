/*
 * Drives a decoder from read events and turns its samples into pen changes. The event methods
 * record what the latest read gave, PassIfDue decides whether that calls for a pass, and Pass
 * either learns or samples. A decoder must be chosen before the first byte or filter reset, since
 * the pointer starts null.
 */
#include "decoding/sampling_step.h"

#include "core/protocol_modes.h"
#include "decoding/decoder_selection.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"

void CSamplingStep::SelectMode(std::int32_t mode, std::int32_t pressureThreshold,
                               CFrameDecoder& shortDecoder, CLongFrameDecoder& longDecoder) {
    SampleFrom(SelectDecoderForMode(mode, shortDecoder, longDecoder), pressureThreshold);
    // Must follow SampleFrom, which clears the learner.
    if (ProtocolModeOf(mode).learnsKey) m_learner = &longDecoder;
}

void CSamplingStep::SampleFrom(CFrameDecoder& decoder, std::int32_t pressureThreshold) {
    m_decoder = &decoder;
    m_learner = nullptr;
    m_pressureThreshold = pressureThreshold;
}

void CSamplingStep::LearnFrom(CLongFrameDecoder& decoder) {
    m_decoder = &decoder;
    m_learner = &decoder;
}

void CSamplingStep::ResetFilter(std::int32_t window) { m_decoder->ResetFilter(window); }

SamplingOutcome CSamplingStep::OnByte(BYTE b) {
    m_lastReadCount = 1;
    // Arms the silence test. After a byte, the first silence sees counts 0 and 1 and passes; Pass
    // copies the 0, so the second silence does nothing.
    m_readCountAtPass = 1;
    m_frameReady = m_decoder->PushByte(b);
    return PassIfDue();
}

SamplingOutcome CSamplingStep::OnSilence() {
    m_lastReadCount = 0;
    return PassIfDue();
}

SamplingOutcome CSamplingStep::OnIdle() { return PassIfDue(); }

SamplingOutcome CSamplingStep::OnLineLost() {
    m_lastReadCount = 0;
    m_readCountAtPass = 0;
    m_frameReady = 0;
    SamplingOutcome out;
    // Key learning tracks no pen, so there is no stroke to close.
    if (!m_learner && !m_penUp) LiftPen(&out);
    return out;
}

// Uses the last position with pressure because a rejected short frame is decoded as 0,0. Setting
// m_penUp keeps a stroke from being closed twice.
void CSamplingStep::LiftPen(SamplingOutcome* out) {
    out->pen = PenChange::kUp;
    out->penUpPoint = std::make_unique<CLine>(m_lastX, m_lastY, 0);
    m_penUp = 1;
}

SamplingOutcome CSamplingStep::PassIfDue() {
    // A completed frame, or the line fell silent after a byte: one pass per
    // silence, since the pass copies the empty read count.
    if (m_frameReady || (m_lastReadCount == 0 && m_readCountAtPass != 0)) return Pass();
    return {};
}

SamplingOutcome CSamplingStep::Pass() {
    SamplingOutcome out;
    out.passed = true;
    m_readCountAtPass = m_lastReadCount;
    if (m_learner) {
        // The frame flag stays: while the line is silent after a frame the
        // learning step runs again at every pass.
        out.learned = m_learner->LearnKey();
        return out;
    }
    // Cleared so that a later silence or idle round does not sample the same frame again.
    m_frameReady = 0;
    out.sample.reset(m_decoder->MakeSample(m_pressureThreshold));
    if (out.sample->m_width != 0) {
        // enterProximity has to be taken before m_penUp is cleared, or no stroke would report it.
        out.pen = PenChange::kDown;
        out.enterProximity = m_penUp != 0;
        m_penUp = 0;
        m_lastX = out.sample->m_x;
        m_lastY = out.sample->m_y;
    } else if (!m_penUp) {
        LiftPen(&out);
    }
    return out;
}
