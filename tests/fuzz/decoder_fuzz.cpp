// Arbitrary byte streams through both decoders in every protocol mode,
// driven as the acquisition worker drives them: a sample pass after every
// completed frame, one more when the line falls silent after data, and the
// filter reset at every port open. Checks the decoders' invariants.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/line.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"
#include "decoding/sampling_step.h"

namespace {

enum class Op { kBytes, kSilence, kReopen };
struct Event {
    Op op;
    std::vector<std::uint8_t> bytes;  // kBytes
    std::int32_t window;              // kReopen
};

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckDecoder(const CFrameDecoder& d) {
    Check(d.Length() >= 0 && d.Length() <= CFrameDecoder::kBufferSize);
    Check(d.Window() >= 0 && d.Window() <= CFrameDecoder::kMaxWindow);
    Check(d.Count() >= 0 && d.Count() <= d.Window());
}

// The worker's sampling step over both decoders, its outcomes checked.
class CWorker {
public:
    CWorker(int mode, std::int32_t threshold, const std::uint8_t key[kKeyLength])
        : m_long(key), m_mode(mode), m_threshold(threshold) {}

    void Open(std::int32_t window) {
        m_step.SelectMode(m_mode, m_threshold, m_short, m_long);
        m_step.ResetFilter(window);
        CheckDecoder(*m_step.Decoder());
    }

    void Byte(std::uint8_t b) { Check(m_step.OnByte(b)); }
    void Silence() { Check(m_step.OnSilence()); }
    void Idle() { Check(m_step.OnIdle()); }

private:
    void Check(const SamplingOutcome& pass) {
        if (pass.passed && m_mode == 3) {
            ::Check(pass.learned == 0 || pass.learned == 1);
            ::Check(m_long.LearnCount() >= 0);
            ::Check(!pass.sample && pass.pen == PenChange::kNone);
        } else if (pass.passed) {
            const CLine& line = *pass.sample;
            // Averages of decoded positions stay on the pad.
            ::Check(line.m_x >= -2047 && line.m_x <= 2048);
            ::Check(line.m_y >= -2047 && line.m_y <= 2048);
            ::Check(line.m_width <= 255);
            // A pen-down point has pressure; a pen-up point has none.
            ::Check((pass.pen == PenChange::kDown) == (line.m_width != 0));
            if (pass.pen == PenChange::kUp) ::Check(pass.penUpPoint->m_width == 0);
        } else {
            ::Check(!pass.sample && pass.pen == PenChange::kNone);
        }
        CheckDecoder(*m_step.Decoder());
    }

    CFrameDecoder m_short;
    CLongFrameDecoder m_long;
    CSamplingStep m_step;
    int m_mode;
    std::int32_t m_threshold;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fdp(data, size);
    // Modes 0..3 and one value outside them (the short decoder).
    const int mode = fdp.ConsumeIntegralInRange<int>(0, 4);
    const std::int32_t threshold = fdp.ConsumeIntegralInRange<std::int32_t>(-3, 300);
    const std::int32_t window = fdp.ConsumeIntegralInRange<std::int32_t>(-5, 130);
    std::uint8_t key[kKeyLength];
    for (auto& k : key) k = fdp.ConsumeIntegral<std::uint8_t>();

    std::vector<Event> events;
    while (fdp.remaining_bytes() > 0) {
        const int op = fdp.ConsumeIntegralInRange<int>(0, 15);
        if (op == 0) {
            events.push_back({Op::kSilence, {}, 0});
        } else if (op == 1) {
            events.push_back({Op::kReopen, {}, fdp.ConsumeIntegralInRange<std::int32_t>(-5, 130)});
        } else {
            events.push_back(
                {Op::kBytes, fdp.ConsumeBytes<std::uint8_t>(fdp.ConsumeIntegralInRange<int>(1, 64)),
                 0});
        }
    }

    {
        CWorker w(mode, threshold, key);
        w.Open(window);
        for (const auto& e : events) {
            switch (e.op) {
                case Op::kBytes:
                    for (auto b : e.bytes) w.Byte(b);
                    break;
                case Op::kSilence: w.Silence(); break;
                case Op::kReopen: w.Open(e.window); break;
            }
        }
        w.Silence();
        w.Idle();
    }
    return 0;
}
