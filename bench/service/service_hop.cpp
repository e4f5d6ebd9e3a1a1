// service_hop: what the pad service adds between the acquisition and a
// client DLL, natively. A source hands points to the service's hub at the
// pad's rate; they cross the real channel to the client's point source,
// whose sink notes when each arrives. With --clients N, N clients are
// connected, one of them on top (it gets every stroke). Prints the latency
// from the hand-over to the client's sink, and the processor time of the
// whole process (service and clients together) per second.
//
// usage: service_hop [--clients N] [--seconds S] [--rate POINTS_PER_S]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pad-service/pad_server.h"
#include "service/service_point_source.h"
#include "support/process_cpu.h"
#include "support/test_pad_address.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bench drives the hub itself: Run and Stop only note the request.
class CBenchSource : public IPointSource {
public:
    EStart Start(IPointSink* sink) override {
        m_sink = sink;
        return EStart::kStarted;
    }
    bool Started() override { return m_sink != nullptr; }
    void Run() override { m_running = true; }
    void Stop(std::uint32_t) override { m_running = false; }
    void End() override { m_sink = nullptr; }
    IPointSink* m_sink = nullptr;
    std::atomic<bool> m_running{false};
};

// Notes the arrival of each point; the point's time field carries its
// sequence number.
class CArrivalSink : public IPointSink {
public:
    explicit CArrivalSink(std::size_t expected) : m_arrived(expected) {}
    void OnPoint(std::unique_ptr<CLine> point, EStrokePoint) override {
        if (point->m_time < m_arrived.size()) m_arrived[point->m_time] = Clock::now();
        ++m_count;
    }
    void OnPenEvent(EPenEvent) override {}
    std::vector<Clock::time_point> m_arrived;
    std::atomic<std::size_t> m_count{0};
};

int TopEnabled(const std::vector<HubCandidate>& c, const CLine&, std::uint32_t) {
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i].record.enabled) return static_cast<int>(i);
    return -1;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 1;
    double seconds = 10;
    double rate = 400;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients"))
            clients = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rate"))
            rate = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: service_hop [--clients N] [--seconds S] [--rate R]\n");
            return 2;
        }
    }
    const auto total = static_cast<std::size_t>(seconds * rate);
    CTestPadAddress address;
    CBenchSource source;
    PadServerSettings settings;
    settings.address = address.str();
    CPadServer server(
        source, &TopEnabled, [] { return 0u; }, settings);
    if (server.Open() != EServerOpen::kOpen) {
        std::fprintf(stderr, "service_hop: cannot listen at %s\n", address.c_str());
        return 1;
    }
    std::thread serving([&] { server.Serve(); });

    std::vector<std::unique_ptr<CArrivalSink>> sinks;
    std::vector<std::unique_ptr<CServicePointSource>> links;
    for (int c = 0; c < clients; ++c) {
        sinks.push_back(std::make_unique<CArrivalSink>(total));
        ServiceSourceSettings s;
        s.address = address.str();
        links.push_back(std::make_unique<CServicePointSource>(s));
        if (links.back()->Start(sinks.back().get()) != IPointSource::EStart::kStarted) {
            std::fprintf(stderr, "service_hop: client %d cannot connect\n", c);
            return 1;
        }
        padwire::ContextRecord r;
        r.context = static_cast<std::uint64_t>(c + 1);
        r.enabled = true;
        links.back()->OpenContext(r);
    }
    while (server.Hub().ContextCount() < static_cast<std::size_t>(clients))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CArrivalSink& top = *sinks.back();  // the last opened is on top

    std::vector<Clock::time_point> sent(total);
    const double cpuStart = ProcessCpuMs();
    const Clock::time_point start = Clock::now();
    // Strokes of 200 points, as a signature's are; the hub is the sink the
    // acquisition would call, on this one thread.
    for (std::size_t i = 0; i < total; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long long>(
                                                  1e6 * static_cast<double>(i) / rate)));
        const bool first = i % 200 == 0;
        const bool last = i % 200 == 199 || i + 1 == total;
        auto point =
            std::make_unique<CLine>(static_cast<std::int32_t>(i % 4000) - 2000, 0, last ? 0 : 100);
        point->m_time = static_cast<std::uint32_t>(i);
        sent[i] = Clock::now();
        server.Hub().OnPoint(std::move(point), first  ? EStrokePoint::kStrokeStart
                                               : last ? EStrokePoint::kStrokeEnd
                                                      : EStrokePoint::kStrokeMove);
    }
    const Clock::time_point waitEnd = Clock::now() + std::chrono::seconds(5);
    while (top.m_count < total && Clock::now() < waitEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ProcessCpuMs() - cpuStart;

    std::vector<double> latencyUs;
    for (std::size_t i = 0; i < total; ++i)
        if (top.m_arrived[i] != Clock::time_point{})
            latencyUs.push_back(
                std::chrono::duration<double, std::micro>(top.m_arrived[i] - sent[i]).count());
    std::size_t elsewhere = 0;
    for (std::size_t c = 0; c + 1 < sinks.size(); ++c) elsewhere += sinks[c]->m_count;
    std::printf("clients %d, %zu points at %.0f/s: %zu arrived at the top client, %zu elsewhere\n",
                clients, total, rate, latencyUs.size(), elsewhere);
    std::printf("latency p50 %.0f us, p99 %.0f us, max %.0f us\n", Percentile(latencyUs, 0.5),
                Percentile(latencyUs, 0.99), Percentile(latencyUs, 1.0));
    std::printf("cpu %.1f ms/s (%.2f %% of a core), service and clients together\n", cpu / wall,
                cpu / wall / 10.0);
    links.clear();
    server.RequestEnd();
    serving.join();
    return latencyUs.size() == total && elsewhere == 0 ? 0 : 1;
}
