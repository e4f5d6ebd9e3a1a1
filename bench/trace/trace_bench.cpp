// What the diagnostic log costs the worker and the entry points, per event:
// off (no TraceFile: one relaxed load, nothing formatted), on (a line
// formatted and appended to a file), and the formatting of the point's
// trace line alone: what every point would cost if the worker formatted it
// before knowing whether anything is written.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/api_trace.h"
#include "core/line.h"
#include "decoding/long_frame_decoder.h"
#include "support/pad_frames.h"

namespace {

struct CPoint : CLine {
    CPoint() : CLine(-1500, 730, 95) { m_time = 1743922; }
};

// The log on a file of its own for the run of one benchmark.
class CLogOn {
public:
    CLogOn() : m_path(std::filesystem::temp_directory_path() / "inkslab-trace-bench.log") {
        OpenTrace(m_path.string().c_str());
    }
    ~CLogOn() {
        CloseTrace();
        std::filesystem::remove(m_path);
        std::filesystem::remove(m_path.string() + ".1");
    }

private:
    std::filesystem::path m_path;
};

void BM_PointTraceOff(benchmark::State& state) {
    const CPoint p;
    for (auto _ : state) p.TracePoint();
}
BENCHMARK(BM_PointTraceOff);

// The point's line formatted into a buffer and dropped: the worker's cost
// per point before the log.
void BM_PointFormattedAndDropped(benchmark::State& state) {
    const CPoint p;
    char text[128];
    for (auto _ : state) {
        p.FormatTrace(text, sizeof text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_PointFormattedAndDropped);

void BM_PointTraceOn(benchmark::State& state) {
    CLogOn log;
    const CPoint p;
    for (auto _ : state) p.TracePoint();
}
BENCHMARK(BM_PointTraceOn);

// A frame that fails its checksum, decoded: the decoder's diagnostic.
void DroppedFrames(benchmark::State& state) {
    padframes::Bytes frame = padframes::LongFrame(100, 50, 60, 1, 0, true);
    frame[9] ^= 0x01;
    const padframes::Bytes header = padframes::LongFrame(0, 0, 0, 2, 0, true);
    static const BYTE kNoKey[5] = {};
    CLongFrameDecoder d(kNoKey);
    for (auto _ : state) {
        for (std::uint8_t b : frame) d.PushByte(b);
        d.PushByte(header[0]);
        CLine line;
        d.DecodeFrame(&line);
        d.Reset();
    }
}

void BM_DroppedFrameOff(benchmark::State& state) { DroppedFrames(state); }
BENCHMARK(BM_DroppedFrameOff);

void BM_DroppedFrameOn(benchmark::State& state) {
    CLogOn log;
    DroppedFrames(state);
}
BENCHMARK(BM_DroppedFrameOn);

// An entry point's trace: its hook, its argument and result line
// (WTPacketsGet's, 400 calls a second at the pad's rate).
int Call(int n) {
    CTraceCall call(EApi::WTPacketsGet, "hCtx %p, cMaxPkts %d, lpPkts %p", static_cast<void*>(&n),
                    n, static_cast<void*>(&n));
    return call.Returns(n);
}

void BM_EntryCallOff(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = Call(n));
}
BENCHMARK(BM_EntryCallOff);

void BM_EntryCallOn(benchmark::State& state) {
    CLogOn log;
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = Call(n));
}
BENCHMARK(BM_EntryCallOn);

}  // namespace

BENCHMARK_MAIN();
