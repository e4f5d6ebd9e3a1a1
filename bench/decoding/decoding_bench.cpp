// Bytes per second through PushByte + MakeSample, driven as the worker
// drives the decoders: short frames, long plain and long scrambled frames,
// at window 4 and window 100.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/line.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"
#include "support/pad_frames.h"

namespace {
using padframes::Bytes;

constexpr std::uint8_t kKey[5] = {0x13, 0x5A, 0x2C, 0x71, 0x06};
constexpr int kFrames = 4096;

// A pen stroke drawn in small steps, so that every frame passes the gates.
// Frame numbers follow the stream so that it can be looped forever: the
// numbers restart at 1 each lap, which costs one dropped frame per lap.
Bytes Stream(int kind) {
    Bytes s;
    for (int i = 0; i < kFrames; ++i) {
        const int x = (i % 400) - 200, y = ((i * 3) % 300) - 150, p = 40 + i % 50;
        if (kind == 0)
            padframes::Append(s, padframes::ShortFrame(x, y, p));
        else
            padframes::Append(s, padframes::LongFrame(x, y, p, i + 1, i & 0x7F, true,
                                                      kind == 2 ? kKey : nullptr));
    }
    return s;
}

void Run(benchmark::State& state, CFrameDecoder& d, const Bytes& s) {
    d.ResetFilter(static_cast<std::int32_t>(state.range(0)));
    std::int64_t pens = 0;
    for (auto _ : state) {
        for (auto b : s) {
            if (d.PushByte(b)) {
                std::unique_ptr<CLine> line(d.MakeSample(5));
                pens += line->m_width != 0;
            }
        }
    }
    benchmark::DoNotOptimize(pens);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(s.size()));
    state.counters["pen_down_share"] =
        static_cast<double>(pens) / (static_cast<double>(state.iterations()) * kFrames);
}

void BM_ShortFrames(benchmark::State& state) {
    static const Bytes s = Stream(0);
    CFrameDecoder d;
    Run(state, d, s);
}

void BM_LongPlainFrames(benchmark::State& state) {
    static const Bytes s = Stream(1);
    CLongFrameDecoder d(kKey);
    d.SetDescramble(0);
    Run(state, d, s);
}

void BM_LongScrambledFrames(benchmark::State& state) {
    static const Bytes s = Stream(2);
    CLongFrameDecoder d(kKey);
    d.SetDescramble(1);
    Run(state, d, s);
}
}  // namespace

BENCHMARK(BM_ShortFrames)->Arg(4)->Arg(100);
BENCHMARK(BM_LongPlainFrames)->Arg(4)->Arg(100);
BENCHMARK(BM_LongScrambledFrames)->Arg(4)->Arg(100);
BENCHMARK_MAIN();
