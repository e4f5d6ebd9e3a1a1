// Packets per second through WTPacketsGet and WTPacket: the queue is filled
// with points as the worker leaves them, and the calls drain it in the
// layout an application chose. One variant drains while another thread
// appends, so that the queue's lock is contended as it is in a live capture.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/line.h"
#include "core/line_list.h"
#include "entry/module.h"
#include "support/fake_registry.h"
#include "support/module_queue.h"
#include "wintab/wintab_api.h"

namespace {

// The owner window: messages are dropped, as an application that never
// pumps them would.
class CSinkWindow : public HWND__ {
public:
    bool Post(std::uint32_t, std::uintptr_t, std::intptr_t) override { return true; }
    std::intptr_t Send(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};

constexpr int kPointsPerRound = 1024;
constexpr WTPKT kDefaultLayout = PK_X | PK_Y;  // the driver's default context
constexpr WTPKT kCaptureLayout = PK_TIME | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
constexpr WTPKT kFullLayout = 0x1FFF;  // every field up to orientation: 60 bytes

// The driver loaded once on an in-memory registry (defaults) with a context
// open and disabled: the worker exists and waits, no port is opened.
class CDriverSession {
public:
    static CDriverSession& Get() {
        if (!s_session) s_session = new CDriverSession();
        return *s_session;
    }
    // Before the driver's globals go: ends the worker and unloads.
    static void End() {
        delete s_session;
        s_session = nullptr;
    }
    HCTX Open(WTPKT layout) {
        LOGCONTEXTA ctx;
        std::memset(&ctx, 0, sizeof ctx);
        WTInfoA(WTI_DEFCONTEXT, 0, &ctx);
        ctx.lcPktData = layout;
        ctx.lcOutExtX = 10000;
        ctx.lcOutExtY = 8000;
        return WTOpenA(&m_window, &ctx, 0);
    }

private:
    CDriverSession() {
        platform::InstallRegistry(&m_registry);
        if (!DriverLoad()) {
            std::fputs("packets_bench: the driver did not load\n", stderr);
            std::exit(1);
        }
    }
    ~CDriverSession() {
        WTClose(nullptr);
        DriverUnload();
        platform::InstallRegistry(nullptr);
    }
    static inline CDriverSession* s_session = nullptr;
    CFakeRegistry m_registry;
    CSinkWindow m_window;
};

// A point as the worker queues it: a stroke across the pad, pressing.
CLine* NewPoint(int i) {
    auto* p = new CLine((i % 4000) - 2000, ((i * 7) % 2400) - 1200,
                        static_cast<std::uint16_t>(20 + i % 100));
    p->m_time = static_cast<std::uint32_t>(i * 5 / 2);
    return p;
}

void Fill(int n) {
    for (int i = 0; i < n; ++i) PacketQueue().Append(NewPoint(i));
}

WTPKT Layout(std::int64_t arg) {
    return arg == 0 ? kDefaultLayout : arg == 1 ? kCaptureLayout : kFullLayout;
}

// range(0): cMaxPkts per call; range(1): 0 default, 1 capture, 2 full layout.
void BM_WTPacketsGet(benchmark::State& state) {
    const int maxPkts = static_cast<int>(state.range(0));
    const WTPKT layout = Layout(state.range(1));
    HCTX h = CDriverSession::Get().Open(layout);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(maxPkts) * 64);
    std::int64_t packets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(kPointsPerRound);
        state.ResumeTiming();
        int got;
        while ((got = WTPacketsGet(h, maxPkts, buffer.data())) > 0) packets += got;
        benchmark::ClobberMemory();
    }
    if (packets != state.iterations() * kPointsPerRound) state.SkipWithError("packets lost");
    state.SetItemsProcessed(packets);
}

// One WTPacket per WT_PACKET message, as most applications answer it.
void BM_WTPacket(benchmark::State& state) {
    HCTX h = CDriverSession::Get().Open(Layout(state.range(0)));
    std::uint8_t packet[64];
    std::int64_t packets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(kPointsPerRound);
        state.ResumeTiming();
        while (WTPacket(h, 1, packet)) ++packets;
        benchmark::ClobberMemory();
    }
    if (packets != state.iterations() * kPointsPerRound) state.SkipWithError("packets lost");
    state.SetItemsProcessed(packets);
}

// Points through the queue while a second thread appends them (the
// worker's side of the lock): each round the producer appends
// kPointsPerRound points and the reader takes them as they come, so both
// sides contend for the lock the whole round.
void BM_WTPacketsGetWhileAppending(benchmark::State& state) {
    const int maxPkts = static_cast<int>(state.range(0));
    HCTX h = CDriverSession::Get().Open(kCaptureLayout);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(maxPkts) * 64);
    std::atomic<int> round{0};
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        int seen = 0;
        while (!stop.load()) {
            if (round.load() == seen) {
                std::this_thread::yield();
                continue;
            }
            ++seen;
            for (int i = 0; i < kPointsPerRound; ++i) PacketQueue().Append(NewPoint(i));
        }
    });
    std::int64_t packets = 0, emptyCalls = 0;
    for (auto _ : state) {
        round.fetch_add(1);
        int taken = 0;
        while (taken < kPointsPerRound) {
            const int got = WTPacketsGet(h, maxPkts, buffer.data());
            if (got == 0) ++emptyCalls;
            taken += got;
        }
        packets += taken;
        benchmark::ClobberMemory();
    }
    stop = true;
    producer.join();
    state.SetItemsProcessed(packets);
    state.counters["empty_calls_per_packet"] =
        static_cast<double>(emptyCalls) / static_cast<double>(packets ? packets : 1);
}

}  // namespace

BENCHMARK(BM_WTPacketsGet)
    ->ArgNames({"cMaxPkts", "layout"})
    ->ArgsProduct({{1, 16, 1024}, {0, 1, 2}});
BENCHMARK(BM_WTPacket)->ArgName("layout")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_WTPacketsGetWhileAppending)->ArgName("cMaxPkts")->Arg(1)->Arg(16)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CDriverSession::End();
    return 0;
}
