// CSamplingStep: what one step of reading the pad makes of the line. A byte
// that completes a frame, or the line falling silent after a byte, runs one
// pass: a sample (or, in the key-learning mode, a learning step) from the
// decoder. A sample with pressure is a pen-down point; the first sample
// without it after the pen was down gives a pen-up point where the pen was
// last seen. Pure: no platform calls and no globals, so the worker, the
// decode command, the fuzz target and the tests all drive the same rule.
#pragma once

#include <cstdint>
#include <memory>

#include "core/line.h"
#include "wintab/wintab.h"

class CFrameDecoder;
class CLongFrameDecoder;

enum class PenChange { kNone, kDown, kUp };

struct SamplingOutcome {
    bool passed = false;  // a pass ran
    BOOL learned = 0;     // a learning pass: the learning step's result
    // A sample pass: the filtered sample (the pen-down point at kDown).
    std::unique_ptr<CLine> sample;
    PenChange pen = PenChange::kNone;
    // kDown: the pen was up, so it enters proximity before this point.
    // Every kUp leaves proximity after its point.
    bool enterProximity = false;
    // kUp: the point without pressure at the last pen-down position.
    std::unique_ptr<CLine> penUpPoint;

    // The point to queue: the sample at pen down, the closing point at pen
    // up, else null.
    std::unique_ptr<CLine> TakePoint() {
        if (pen == PenChange::kDown) return std::move(sample);
        if (pen == PenChange::kUp) return std::move(penUpPoint);
        return nullptr;
    }
};

class CSamplingStep {
public:
    // The protocol mode's decoder (and its descrambling switch); in the
    // key-learning mode the passes learn the key instead of sampling.
    void SelectMode(std::int32_t mode, std::int32_t pressureThreshold, CFrameDecoder& shortDecoder,
                    CLongFrameDecoder& longDecoder);
    // Sample passes from the given decoder, as it stands.
    void SampleFrom(CFrameDecoder& decoder, std::int32_t pressureThreshold);
    // Learning passes from the given decoder.
    void LearnFrom(CLongFrameDecoder& decoder);
    // The port opened: the averaging starts afresh with this length.
    void ResetFilter(std::int32_t window);

    // A read gave this byte.
    SamplingOutcome OnByte(BYTE b);
    // A read gave no byte.
    SamplingOutcome OnSilence();
    // A round of the reader without a read (a stop, a failed open). Only a
    // learning pass can be due then: while the line is silent after a frame
    // the learning step runs again at every round, on purpose.
    SamplingOutcome OnIdle();
    // The line is gone (the pad unplugged) after the silence's own pass: a
    // stroke still under way ends with its pen-up point, as no later byte
    // can end it. No pass is due afterwards.
    SamplingOutcome OnLineLost();

    // The pen state, which outlives the reader that owns this step: 1 up,
    // 0 down. The owner loads it before a step and stores it after.
    BOOL PenUp() const { return m_penUp; }
    void SetPenUp(BOOL up) { m_penUp = up; }

    CFrameDecoder* Decoder() const { return m_decoder; }

private:
    SamplingOutcome PassIfDue();
    SamplingOutcome Pass();
    // The stroke ends with a point without pressure where the pen was last
    // seen.
    void LiftPen(SamplingOutcome* out);

    CFrameDecoder* m_decoder = nullptr;
    CLongFrameDecoder* m_learner = nullptr;  // set in the key-learning mode
    std::int32_t m_pressureThreshold = 0;
    BOOL m_frameReady = 0;
    std::uint32_t m_lastReadCount = 0;    // bytes the latest read gave
    std::uint32_t m_readCountAtPass = 0;  // the latest read count when the last pass ran
    BOOL m_penUp = 1;
    std::int32_t m_lastX = 0;  // X 0, Y 0 until the first pen-down point
    std::int32_t m_lastY = 0;
};
