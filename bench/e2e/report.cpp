// Judging and printing the runs. Every figure goes out as one row of
// "key=value" words after the run's name, so that rows can be read by eye
// and by a script alike.
#include <cstdio>
#include <fstream>

#include "bench_run.h"
#include "pad_line.h"

namespace {
// Bits on the line per byte with 8N1.
constexpr double kBitsPerByte = 10.0;
}  // namespace

namespace {
// Empty until SetDumpDir is called, and ReportStream takes empty to mean that no CSV is written.
std::string g_dumpDir;
}  // namespace

void SetDumpDir(const std::string& dir) { g_dumpDir = dir; }

// Modes 0 and 1 carry long frames, scrambled and plain; every other value falls through to short
// frames, so a mode is not checked for range here.
padsim::EFrameKind KindOf(int mode) {
    return mode == 0   ? padsim::EFrameKind::LongScrambled
           : mode == 1 ? padsim::EFrameKind::LongPlain
                       : padsim::EFrameKind::Short;
}

// Device coordinates are centred on zero, so each span is held against half the range: 580 and 280
// stay below 600 and 300, 1980 and 1180 below 2037 and 1207.
std::vector<padsim::EncodedFrame> FramesFor(const StreamPlan& plan) {
    // Mode 2's default context covers 1200 x 600 device units, the others
    // 4075 x 2415: stay inside so that the mapping is exact.
    const bool shortFrames = KindOf(plan.mode) == padsim::EFrameKind::Short;
    return BenchFrames(KindOf(plan.mode), plan.frames, shortFrames ? 580 : 1980,
                       shortFrames ? 280 : 1180);
}

// The settings passed here must be the ones the driver loads in the run, otherwise sound packets
// are counted as changed. The size of this list is also the packet count at which a native stream
// run stops waiting.
std::vector<ExpectedPacket> ExpectedFor(const StreamPlan& plan,
                                        const std::vector<padsim::EncodedFrame>& frames) {
    return ExpectedPackets(plan.mode, frames, kDefaultSumLen, kDefaultThreshold);
}

// The paced plans scale with the length of the run, while the unpaced one has a fixed number of
// frames, since its duration is what the run finds out.
std::vector<StreamPlan> StreamPlans(bool smoke, double seconds) {
    const double s = smoke ? 0.25 : seconds;
    // The cast drops any fraction, so a plan never runs past its length: 400 frames per second
    // give 100 frames in the quarter-second smoke run and 4000 in ten seconds.
    auto frames = [&](double perSecond) { return static_cast<std::size_t>(perSecond * s); };
    // A 10-byte frame takes 100 bit times: 868 us at 115200 baud.
    const std::uint64_t lineFrameNs =
        static_cast<std::uint64_t>(10 * kBitsPerByte * 1e9 / 115200.0 + 0.5);
    // The line-rate period rounds to 868056 ns, which gives just under 1152 frames per second and
    // so 11519 frames in ten seconds. The unpaced plan has period 0 and latency off, because its
    // frames queue behind each other and the delay would measure the queue.
    return {
        {"line-rate-115200", 1, 115200, frames(1e9 / lineFrameNs), lineFrameNs, true},
        {"pad-rate-400", 1, 115200, frames(400), 2500000, true},
        // The same pad behind a USB serial adapter (16 ms latency timer).
        {"pad-rate-400-usb", 1, 115200, frames(400), 2500000, true, 16},
        {"mode2-100-9600", 2, 9600, frames(100), 10000000, true},
        {"unpaced-ceiling", 1, 115200, smoke ? std::size_t{1000} : std::size_t{40000}, 0, false},
    };
}

// Undoes pkX = x + rangeX/2. The halving must truncate as it did on the way in: with a range of
// 4075 both sides use 2037.
std::int32_t DeviceX(const StreamOutcome& o, const ClientPacket& p) {
    return p.pkX - static_cast<std::int32_t>(o.rangeInX / 2);
}
// The tablet's y axis is flipped, so pkY is taken from the range before the half is removed. With
// a range of 600, y = 100 arrives as pkY = 200, and 600 - 200 - 300 gives 100 back.
std::int32_t DeviceY(const StreamOutcome& o, const ClientPacket& p) {
    return static_cast<std::int32_t>(o.rangeInY) - p.pkY -
           static_cast<std::int32_t>(o.rangeInY / 2);
}

void PrintHeader(const char* where) {
    std::printf("# e2e_bench %s\n", where);
    std::fflush(stdout);
}

// Pairs the packets received with those expected by position, then derives latency, rates and CPU
// shares from the same pairs. Only lost, extra or changed packets fail a run; slow figures do not.
// On an error it returns before figures is touched, so the caller's defaults stay.
bool ReportStream(const StreamPlan& plan, const std::vector<padsim::EncodedFrame>& frames,
                  const std::vector<ExpectedPacket>& expected, const StreamOutcome& o,
                  StreamFigures* figures) {
    if (!o.error.empty()) {
        std::printf("%-18s error=\"%s\"\n", plan.name.c_str(), o.error.c_str());
        return false;
    }
    std::size_t changed = 0;
    const std::size_t n = std::min(expected.size(), o.packets.size());
    // Packets carry no number to match on, so one lost in the middle shifts all later pairs. With
    // five expected and the second missing, lost is 1 and up to three further packets count as
    // changed.
    for (std::size_t k = 0; k < n; ++k) {
        const ClientPacket& p = o.packets[k];
        if (DeviceX(o, p) != expected[k].x || DeviceY(o, p) != expected[k].y ||
            p.pressure != expected[k].width)
            ++changed;
    }
    // Signed on purpose: a negative value means that more packets came than were expected. One
    // lost and one doubled cancel out here, which is why the contents are compared as well.
    const long lost = static_cast<long>(expected.size()) - static_cast<long>(o.packets.size());

    // Latency: from the write of the header that completed the frame to
    // WT_PACKET at the client.
    std::vector<double> latencyUs, callUs;
    // firstHeader starts at n, an index no pair has, to mark that no packet completed by a header
    // has been found yet.
    std::size_t firstHeader = n, lastHeader = 0;
    for (std::size_t k = 0; k < n; ++k) {
        callUs.push_back(static_cast<double>(o.packets[k].callNs) / 1e3);
        const long f = expected[k].completedBy;
        // A packet completed by the silence after the stream has no header write to measure from,
        // so it is left out of the latencies and of the delivered rate, though its call time
        // counts.
        if (f < 0) continue;
        if (firstHeader == n) firstHeader = k;
        lastHeader = k;
        latencyUs.push_back((static_cast<double>(o.packets[k].arrivalNs) -
                             static_cast<double>(o.writeNs[static_cast<std::size_t>(f)])) /
                            1e3);
    }
    if (!g_dumpDir.empty()) {
        std::ofstream csv(g_dumpDir + "/" + plan.name + ".csv");
        csv << "packet,completed_by,latency_us,call_us\n";
        for (std::size_t k = 0; k < n; ++k) {
            const long f = expected[k].completedBy;
            csv << k << "," << f << ",";
            // For a packet completed by silence the latency field stays empty, but the comma after
            // it is still written, so each row keeps four columns.
            if (f >= 0)
                csv << (static_cast<double>(o.packets[k].arrivalNs) -
                        static_cast<double>(o.writeNs[static_cast<std::size_t>(f)])) /
                           1e3;
            csv << "," << static_cast<double>(o.packets[k].callNs) / 1e3 << "\n";
        }
    }
    const double streamS =
        o.writeNs.size() > 1 ? static_cast<double>(o.writeNs.back() - o.writeNs.front()) / 1e9 : 0;
    // Counts intervals, not writes: 101 writes spread over one second are 100 frames per second.
    const double offeredFps = streamS > 0 ? static_cast<double>(o.writeNs.size() - 1) / streamS : 0;
    double deliveredPps = 0;
    // Needs two different packets completed by headers. Measuring between them keeps the wait for
    // the closing silence out of the rate.
    if (lastHeader > firstHeader && firstHeader < n) {
        const double s = static_cast<double>(o.packets[lastHeader].arrivalNs -
                                             o.packets[firstHeader].arrivalNs) /
                         1e9;
        deliveredPps = static_cast<double>(lastHeader - firstHeader) / s;
    }
    const double windowS = static_cast<double>(o.windowEndNs - o.windowStartNs) / 1e9;
    // Stays -1 when either reading failed, and the rate below passes the -1 on, so that an
    // unmeasured worker is not printed as an idle one.
    const double workerMs =
        o.workerBefore.valid && o.workerAfter.valid
            ? static_cast<double>(o.workerAfter.cpuNs - o.workerBefore.cpuNs) / 1e6
            : -1;
    const double workerMsPerS = windowS > 0 && workerMs >= 0 ? workerMs / windowS : -1;
    double callMsPerS = 0;
    for (double c : callUs) callMsPerS += c / 1e3;
    callMsPerS = windowS > 0 ? callMsPerS / windowS : 0;
    const double switchesPerS =
        windowS > 0 && o.workerAfter.valid
            ? static_cast<double>(o.workerAfter.Switches() - o.workerBefore.Switches()) / windowS
            : -1;

    // The line's byte rate is taken from the length of the first frame, which holds because a
    // plan's frames are all of one kind.
    std::printf(
        "%-18s mode=%d baud=%u frames=%zu expected=%zu got=%zu lost=%ld changed=%zu "
        "offered_fps=%.0f delivered_pps=%.0f line_bytes_per_s=%.0f",
        plan.name.c_str(), plan.mode, plan.speed, frames.size(), expected.size(), o.packets.size(),
        lost, changed, offeredFps, deliveredPps,
        offeredFps * static_cast<double>(frames.empty() ? 0 : frames[0].bytes.size()));
    if (plan.latency)
        std::printf(" lat_p50_us=%.0f lat_p99_us=%.0f lat_max_us=%.0f frame_period_us=%.0f",
                    Percentile(latencyUs, 50), Percentile(latencyUs, 99),
                    Percentile(latencyUs, 100), static_cast<double>(plan.periodNs) / 1e3);
    // Milliseconds of CPU per second divided by ten are percent of one core: 25 ms per second is
    // 2.5. The clock's name is part of the key, so call times taken with different clocks do not
    // end up under one key.
    std::printf(
        " worker_cpu_ms_per_s=%.2f worker_core_pct=%.2f call_%s_ms_per_s=%.3f "
        "call_%s_us_p50=%.2f driver_core_pct=%.2f worker_switches_per_s=%.0f\n",
        workerMsPerS, workerMsPerS / 10.0, o.callClock, callMsPerS, o.callClock,
        Percentile(callUs, 50), (workerMsPerS + callMsPerS) / 10.0, switchesPerS);
    // Follow-up rows leave the name column blank, which ties them to the named row above.
    if (o.serverCpuNs >= 0 && windowS > 0)
        std::printf("%-18s wineserver_cpu_ms_per_s=%.2f\n", "",
                    static_cast<double>(o.serverCpuNs) / 1e6 / windowS);
    // The DLL's share is what remains after the main threads. With clients at 30, main threads at
    // 10 and the service at 5 ms per second, the two percentages are 3.5 and 2.5. A service that
    // did not run is printed as -1 but adds 0 to the sums.
    if (o.clientsCpuNs >= 0 && o.clientsMainCpuNs >= 0 && windowS > 0) {
        auto msPerS = [windowS](long long ns) { return static_cast<double>(ns) / 1e6 / windowS; };
        const double clientsMs = msPerS(o.clientsCpuNs);
        const double mainMs = msPerS(o.clientsMainCpuNs);
        const double serviceMs = o.serviceCpuNs >= 0 ? msPerS(o.serviceCpuNs) : 0;
        std::printf(
            "%-18s clients=%d clients_cpu_ms_per_s=%.2f (main_threads=%.2f dll_threads=%.2f) "
            "service_cpu_ms_per_s=%.2f service_and_clients_core_pct=%.2f "
            "service_and_dll_threads_core_pct=%.2f\n",
            "", o.clients, clientsMs, mainMs, clientsMs - mainMs,
            o.serviceCpuNs >= 0 ? serviceMs : -1.0, (clientsMs + serviceMs) / 10.0,
            (clientsMs - mainMs + serviceMs) / 10.0);
        if (figures != nullptr) {
            figures->clientsCpuMsPerS = clientsMs;
            figures->mainCpuMsPerS = mainMs;
            figures->serviceCpuMsPerS = serviceMs;
        }
    }
    if (o.clientSwitches >= 0 && o.clientMainSwitches >= 0 && windowS > 0) {
        const double all = static_cast<double>(o.clientSwitches) / windowS;
        const double main = static_cast<double>(o.clientMainSwitches) / windowS;
        std::printf("%-18s client_wakeups_per_s=%.0f (main_thread=%.0f dll_threads=%.0f)\n", "",
                    all, main, all - main);
        if (figures != nullptr) {
            figures->clientWakeupsPerS = all;
            figures->mainWakeupsPerS = main;
            figures->measuredMainCpuMsPerS = static_cast<double>(o.clientMainCpuNs) / 1e6 / windowS;
        }
    }
    // clientsCpuMsPerS keeps its default of -1 unless the client block above filled it, so a run
    // without those counters is never valid for a side-by-side comparison, even with every packet
    // right.
    if (figures != nullptr) {
        figures->p99Us = Percentile(latencyUs, 99);
        figures->valid = lost == 0 && changed == 0 && figures->clientsCpuMsPerS >= 0;
    }
    std::fflush(stdout);
    return lost == 0 && changed == 0;
}

// Works on differences between two readings of the reader's counters. Whoever fills the record
// must report unreadable counters as an error, as RunNativeIdle does, and give a length above
// zero, because every rate divides by it.
bool ReportIdle(const IdleOutcome& o, const char* how) {
    if (!o.error.empty()) {
        std::printf("%-18s error=\"%s\"\n", "idle-port-open", o.error.c_str());
        return false;
    }
    const double cpuMs = static_cast<double>(o.after.cpuNs - o.before.cpuNs) / 1e6;
    std::printf(
        "%-18s seconds=%.1f worker_cpu_ms_per_s=%.3f worker_core_pct=%.3f "
        "wakeups_per_s=%.1f voluntary_per_s=%.1f nonvoluntary_per_s=%.1f",
        "idle-port-open", o.seconds, cpuMs / o.seconds, cpuMs / o.seconds / 10.0,
        static_cast<double>(o.after.Switches() - o.before.Switches()) / o.seconds,
        static_cast<double>(o.after.voluntary - o.before.voluntary) / o.seconds,
        static_cast<double>(o.after.nonvoluntary - o.before.nonvoluntary) / o.seconds);
    // Zero is a real result here; only the default of -1 leaves the figure out.
    if (o.readPasses >= 0)
        std::printf(" read_passes_per_s=%.1f", static_cast<double>(o.readPasses) / o.seconds);
    if (o.serverCpuNs >= 0)
        std::printf(" wineserver_cpu_ms_per_s=%.3f",
                    static_cast<double>(o.serverCpuNs) / 1e6 / o.seconds);
    std::printf(" measured_by=\"%s\"\n", how);
    std::fflush(stdout);
    return true;
}

// An error hides the cycles timed before it, so a broken run prints no partial statistics.
bool ReportCalls(const CallTimes& t) {
    if (!t.error.empty()) {
        std::printf("%-18s error=\"%s\"\n", "api-calls", t.error.c_str());
        return false;
    }
    // Percentiles 100 and 0 are the largest and smallest sample. The spread matters because the
    // cycles come in at different points of the worker's read pass.
    auto row = [](const char* name, const std::vector<double>& ms) {
        if (ms.empty()) return;
        std::printf("%-18s cycles=%zu p50_ms=%.3f max_ms=%.3f min_ms=%.3f\n", name, ms.size(),
                    Percentile(ms, 50), Percentile(ms, 100), Percentile(ms, 0));
    };
    row("WTOpenA", t.openMs);
    row("open-to-reading", t.readyMs);
    row("WTEnable(0)", t.disableMs);
    row("WTEnable(1)", t.enableMs);
    row("WTClose", t.closeMs);
    std::fflush(stdout);
    return true;
}

// With 5000 packets drained in 10 ms this prints 500000 packets per second and 2000 ns per packet.
// Too many packets fail the run just as too few do.
bool ReportDrain(const DrainOutcome& d) {
    if (!d.error.empty()) {
        std::printf("%-18s error=\"%s\"\n", "drain", d.error.c_str());
        return false;
    }
    const double perPacketNs = d.packets ? d.seconds * 1e9 / static_cast<double>(d.packets) : 0;
    std::printf(
        "%-18s expected=%ld got=%ld lost=%ld batch=%d packets_per_s=%.0f ns_per_packet=%.0f\n",
        "drain", d.expected, d.packets, d.expected - d.packets, kDrainBatch,
        d.seconds > 0 ? static_cast<double>(d.packets) / d.seconds : 0, perPacketNs);
    std::fflush(stdout);
    return d.packets == d.expected;
}

// Builds one row from several prints, and the newline comes only after both states. The times are
// reported, not judged: only an error gives false.
bool ReportLinger(const LingerOutcome& o) {
    const char* name = o.throughService ? "linger-service" : "linger-in-process";
    if (!o.error.empty()) {
        std::printf("%-18s error=\"%s\"\n", name, o.error.c_str());
        return false;
    }
    // The counters are unsigned, so a must be the earlier reading. A window without length gives
    // -1.
    auto perS = [](std::uint64_t a, std::uint64_t b, double s) {
        return s > 0 ? static_cast<double>(b - a) / s : -1;
    };
    auto row = [&](const char* state, const ThreadCounters& a, const ThreadCounters& b, double s,
                   long long serverNs) {
        // Without a valid reading at both ends there is no difference to take, so the state gets a
        // single word in place of its figures.
        if (!a.valid || !b.valid) {
            std::printf(" %s_reader=gone", state);
            return;
        }
        std::printf(
            " %s_wakeups_per_s=%.1f %s_voluntary_per_s=%.1f %s_cpu_ms_per_s=%.3f "
            "%s_wineserver_cpu_ms_per_s=%.3f",
            state, perS(a.Switches(), b.Switches(), s), state, perS(a.voluntary, b.voluntary, s),
            state, perS(a.cpuNs, b.cpuNs, s) / 1e6, state,
            serverNs >= 0 && s > 0 ? static_cast<double>(serverNs) / 1e6 / s : -1.0);
    };
    std::printf("%-18s reader=%s close_after_disable_ms=%.0f", name,
                o.throughService ? "service_process" : "worker_thread", o.closeMs);
    row("open", o.open0, o.open1, o.openSeconds, o.serverOpenCpuNs);
    row("closed", o.closed0, o.closed1, o.closedSeconds, o.serverClosedCpuNs);
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

bool ReportRouting(const RoutingOutcome& o) {
    if (!o.error.empty()) {
        std::printf("%-18s error=\"%s\"\n", "routing", o.error.c_str());
        return false;
    }
    std::printf(
        "%-18s expected=%ld first_stroke=%ld top_got=%ld raised_got=%ld whole_strokes=%s "
        "raise_to_pen_down_ms=%.2f raise_to_first_point_ms=%.2f first_point_latency_us=%.0f\n",
        "routing", o.expected, o.firstStroke, o.topGot, o.raisedGot, o.wholeStrokes ? "yes" : "no",
        o.raiseToPenDownMs, o.raiseToFirstPointMs, o.firstPointLatencyUs);
    std::fflush(stdout);
    // The timings are for information; only strokes that were split, mixed or incomplete fail the
    // run.
    return o.wholeStrokes;
}
