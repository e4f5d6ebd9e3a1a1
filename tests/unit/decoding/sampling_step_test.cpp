// The sampling step in every protocol mode: what reads of bytes, silent
// reads and rounds without a read give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_masks.h"
#include "core/line.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"
#include "decoding/sampling_step.h"
#include "support/pad_frames.h"

using padframes::Bytes;
using padframes::KeyFrame;
using padframes::LongFrame;
using padframes::ShortFrame;

namespace {

// Given to the long decoder as its key and also used to scramble the mode 0 frames; the two must
// match or those frames would not decode to the listed points.
constexpr std::uint8_t kPadKey[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
constexpr std::uint8_t kValidHeader = padframes::kHeader | padframes::kValid;

// One read of the line (bytes, one at a time), a read that gave nothing, or
// a round of the reader without a read.
struct Read {
    // The kind picks the call on the step: OnByte for each byte, OnSilence or OnIdle. The
    // constants below reuse two of these names for whole reads.
    enum Kind { kBytes, kSilence, kIdle } kind;
    Bytes bytes;
};

// Adds no closing header, so the last frame stays incomplete until a later read brings one.
Read Of(std::initializer_list<Bytes> frames) {
    Read r{Read::kBytes, {}};
    for (const Bytes& f : frames) padframes::Append(r.bytes, f);
    return r;
}
const Read kSilence{Read::kSilence, {}};
const Read kIdle{Read::kIdle, {}};
const Read kHeaderOnly{Read::kBytes, {kValidHeader}};

// "-" a sample pass without a pen change; "learn R" a learning pass.
std::string Describe(const SamplingOutcome& o) {
    auto at = [](const CLine& p) { return std::to_string(p.m_x) + "," + std::to_string(p.m_y); };
    // A lift is described from penUpPoint, not from the sample: in the first row the lifting frame
    // says 120,-30, but the expected text has 110,-40, the last point with the pen down. The word
    // leave is fixed text for every lift.
    switch (o.pen) {
        case PenChange::kDown:
            return std::string(o.enterProximity ? "enter " : "") + "down " + at(*o.sample) + " w" +
                   std::to_string(o.sample->m_width);
        case PenChange::kUp:
            return "up " + at(*o.penUpPoint) + " w" + std::to_string(o.penUpPoint->m_width) +
                   " leave";
        case PenChange::kNone: break;
    }
    // Reached with no pen change: a missing sample marks a learning pass, while the start-up pass
    // of a sampling mode has a sample and gives a dash.
    if (!o.sample) return "learn " + std::to_string(o.learned);
    return "-";
}

struct Row {
    const char* what;
    int mode;
    std::vector<Read> reads;
    std::vector<std::string> events;
};

// A frame is reported when the header after it arrives, so three frames and kHeaderOnly give four
// events, the first for the start-up header. In the silence row, 110,-40 has no header after it:
// the pass made on silence drops it and lifts the pen at 100,-50. In the frame number row, 3 after
// 1 is dropped but 4 after 3 is accepted, so a gap costs one frame.
TEST(SamplingStep, Table) {
    const Row rows[] = {
        {"short frames: the start-up frame, a stroke, its pen-up point where the pen was",
         2,
         {Of({ShortFrame(100, -50, 60), ShortFrame(110, -40, 61), ShortFrame(120, -30, 0)}),
          kHeaderOnly},
         {"-", "enter down 100,-50 w60", "down 110,-40 w61", "up 110,-40 w0 leave"}},
        {"short frames: silence after a byte makes one pass, a second silence none",
         2,
         {Of({ShortFrame(100, -50, 60), ShortFrame(110, -40, 61)}), kSilence, kSilence},
         {"-", "enter down 100,-50 w60", "up 100,-50 w0 leave"}},
        {"a pressure below the threshold lifts the pen; the next stroke enters again",
         2,
         {Of({ShortFrame(100, -50, 60), ShortFrame(5, 5, 4), ShortFrame(7, 8, 9)}), kHeaderOnly},
         {"-", "enter down 100,-50 w60", "up 100,-50 w0 leave", "enter down 7,8 w9"}},
        {"a round without a read gives nothing outside the learning mode",
         2,
         {Of({ShortFrame(100, -50, 60)}), kIdle, kHeaderOnly, kIdle},
         {"-", "enter down 100,-50 w60"}},
        {"a mode outside 0..3 reads short frames",
         7,
         {Of({ShortFrame(1, 2, 30)}), kHeaderOnly},
         {"-", "enter down 1,2 w30"}},
        {"mode 0 descrambles long frames",
         0,
         {Of({LongFrame(300, 200, 40, 1, 0, true, kPadKey),
              LongFrame(301, 201, 41, 2, 0, true, kPadKey),
              LongFrame(302, 202, 0, 3, 0, true, kPadKey)}),
          kHeaderOnly},
         {"-", "enter down 300,200 w40", "down 301,201 w41", "up 301,201 w0 leave"}},
        {"mode 1 reads long frames plain",
         1,
         {Of({LongFrame(300, 200, 40, 1), LongFrame(301, 201, 41, 2)}), kHeaderOnly},
         {"-", "enter down 300,200 w40", "down 301,201 w41"}},
        {"a frame number that does not follow drops the frame: the pen lifts",
         1,
         {Of({LongFrame(300, 200, 40, 1), LongFrame(301, 201, 41, 3), LongFrame(302, 202, 42, 4)}),
          kHeaderOnly},
         {"-", "enter down 300,200 w40", "up 300,200 w0 leave", "enter down 302,202 w42"}},
        {"mode 3 learns from every frame and samples none; three key frames confirm the key",
         3,
         {Of({KeyFrame(kPadKey, kLearningMask, 1), KeyFrame(kPadKey, kLearningMask, 2),
              KeyFrame(kPadKey, kLearningMask, 3)}),
          kHeaderOnly},
         {"learn 0", "learn 0", "learn 0", "learn 1"}},
        {"mode 3: while the line is silent after a frame, every round learns again",
         3,
         {Of({KeyFrame(kPadKey, kLearningMask, 1)}), kHeaderOnly, kSilence, kSilence, kIdle},
         {"learn 0", "learn 0", "learn 0", "learn 0", "learn 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // New decoders and a new step for each row keep the held bytes, last frame number and pen
        // state of one row out of the next.
        CFrameDecoder shortDecoder;
        CLongFrameDecoder longDecoder(kPadKey);
        CSamplingStep step;
        // The 5 is the pressure threshold: in the third row pressure 4 lifts the pen and 9 puts it
        // down again.
        step.SelectMode(row.mode, 5, shortDecoder, longDecoder);
        step.ResetFilter(1);  // no averaging: the points are the frames' own
        std::vector<std::string> events;
        auto note = [&](const SamplingOutcome& o) {
            // A byte inside a frame makes no pass and so leaves no event.
            if (o.passed) events.push_back(Describe(o));
        };
        for (const Read& r : row.reads) {
            if (r.kind == Read::kSilence) note(step.OnSilence());
            if (r.kind == Read::kIdle) note(step.OnIdle());
            for (auto b : r.bytes) note(step.OnByte(b));
        }
        EXPECT_EQ(events, row.events);
    }
}

TEST(SamplingStep, PenStateComesFromTheOwner) {
    // The pen was left down by an earlier reader: the next point posts no
    // enter.
    CFrameDecoder shortDecoder;
    CLongFrameDecoder longDecoder(kPadKey);
    CSamplingStep step;
    step.SelectMode(2, 5, shortDecoder, longDecoder);
    step.ResetFilter(1);
    std::vector<std::string> events;
    auto feed = [&](const Bytes& in) {
        for (auto b : in) {
            const SamplingOutcome o = step.OnByte(b);
            if (o.passed) events.push_back(Describe(o));
        }
    };
    feed({kValidHeader});
    // Set after the start-up pass, because a pass without pressure lifts a pen that is down. Here
    // 0 means the pen is down, so the next point gives down without enter.
    step.SetPenUp(0);
    Bytes frame = ShortFrame(100, -50, 60);
    frame.erase(frame.begin());  // its header came first
    frame.push_back(kValidHeader);
    feed(frame);
    EXPECT_EQ(events, (std::vector<std::string>{"-", "down 100,-50 w60"}));
    EXPECT_EQ(step.PenUp(), 0);
}

}  // namespace
