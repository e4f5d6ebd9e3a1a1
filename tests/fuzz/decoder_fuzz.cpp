// Arbitrary byte streams through both decoders in every protocol mode,
// driven as the acquisition worker drives them: a sample pass after every
// completed frame, one more when the line falls silent after data, and the
// filter reset at every port open. Checks the decoders' invariants.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/line.h"
#include "decoding/decoder_selection.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"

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

// The worker's loop state: bFrameReady, nLastRead, nPrevRead.
class CWorker {
public:
    CWorker(int mode, std::int32_t threshold, const std::uint8_t key[kKeyLength])
        : m_long(key), m_mode(mode), m_threshold(threshold) {}

    void Open(std::int32_t window) {
        m_decoder = &SelectDecoderForMode(m_mode, m_short, m_long);
        m_decoder->ResetFilter(window);
        CheckDecoder(*m_decoder);
    }

    void Byte(std::uint8_t b) {
        Pass();
        m_lastRead = 1;
        m_prevRead = 1;
        m_frameReady = m_decoder->PushByte(b) != 0;
        CheckDecoder(*m_decoder);
    }

    void Silence() {
        Pass();
        m_lastRead = 0;
    }

    void Pass() {
        if (!(m_frameReady || (m_lastRead == 0 && m_prevRead != 0))) return;
        m_prevRead = m_lastRead;
        if (m_mode == 3) {
            const BOOL r = m_long.LearnKey();
            Check(r == 0 || r == 1);
            Check(m_long.LearnCount() >= 0);
        } else {
            m_frameReady = false;
            std::unique_ptr<CLine> line(m_decoder->MakeSample(m_threshold));
            // Averages of decoded positions stay on the pad.
            Check(line->m_x >= -2047 && line->m_x <= 2048);
            Check(line->m_y >= -2047 && line->m_y <= 2048);
            Check(line->m_width <= 255);
        }
        CheckDecoder(*m_decoder);
    }

private:
    CFrameDecoder m_short;
    CLongFrameDecoder m_long;
    CFrameDecoder* m_decoder = nullptr;
    int m_mode;
    std::int32_t m_threshold;
    bool m_frameReady = false;
    std::uint32_t m_lastRead = 0;
    std::uint32_t m_prevRead = 0;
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
                {Op::kBytes, fdp.ConsumeBytes<std::uint8_t>(fdp.ConsumeIntegralInRange<int>(1, 64)), 0});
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
                case Op::kSilence:
                    w.Silence();
                    break;
                case Op::kReopen:
                    w.Open(e.window);
                    break;
            }
        }
        w.Silence();
        w.Pass();
    }
    return 0;
}
