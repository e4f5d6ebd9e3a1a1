// e2e_bench_client: the Wintab application of e2e_bench --wine. It stores
// the settings of one protocol mode, loads wintab32.dll from beside itself,
// opens the default context with the capture layout, and records, for every
// WT_PACKET, when its window got the message (performance counter, ns) and
// the packet that WTPacketsGet gave for it. The pad side and this client
// meet through files in the sync folder (see e2e_bench's wine runs).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_packet.h"
#include "message_window.h"
#include "win32_host.h"
#include "wintab_library.h"

namespace {

using bench::Packet;
constexpr std::uint32_t kWaitMs = 60000;
constexpr int kDrainBatch = 64;  // packets per WTPacketsGet when draining
// A port opens in 200 ms, 600 ms with break pulses.
constexpr std::uint32_t kSettleMs = 800;

// Spreads the calls over one idle read pass (50 ms read time-out + 1 ms):
// a stop or quit waits for the read in progress to end.
std::uint32_t PassOffsetMs(long cycle, long cycles) {
    return cycles > 0 ? static_cast<std::uint32_t>(cycle * 51 / cycles) : 0;
}

struct Options {
    std::string sync, record, scenario;
    // Stored on every run, so that one run's choice never stays for the next.
    std::string compatibility = "auto", padService = "off";
    int port = 9, mode = 0;
    long speed = 115200, packets = 0, cycles = 0;
};

int Fail(const std::string& why) {
    std::fprintf(stderr, "e2e_bench_client: %s\n", why.c_str());
    return 1;
}

bool Parse(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--sync")
            o->sync = v;
        else if (a == "--record")
            o->record = v;
        else if (a == "--scenario")
            o->scenario = v;
        else if (a == "--port")
            o->port = std::atoi(v.c_str());
        else if (a == "--mode")
            o->mode = std::atoi(v.c_str());
        else if (a == "--speed")
            o->speed = std::atol(v.c_str());
        else if (a == "--packets")
            o->packets = std::atol(v.c_str());
        else if (a == "--cycles")
            o->cycles = std::atol(v.c_str());
        else if (a == "--compatibility")
            o->compatibility = v;
        else if (a == "--pad-service")
            o->padService = v;
        else
            return false;
    }
    return argc % 2 == 1 && !o->sync.empty() && !o->record.empty() && !o->scenario.empty();
}

bool StoreSettings(const Options& o) {
    return bench::StoreSettings(o.mode, "COM" + std::to_string(o.port), std::to_string(o.speed),
                                benchhost::StoreSetting) &&
           benchhost::StoreSetting("Compatibility", o.compatibility) &&
           benchhost::StoreSetting("PadService", o.padService);
}

std::string SyncFile(const Options& o, const char* name) { return o.sync + "\\" + name; }
void Say(const Options& o, const char* name) { host::WriteTextFile(SyncFile(o, name), ""); }

double MsSince(std::uint64_t startNs) {
    return static_cast<double>(benchhost::CounterNs() - startNs) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o))
        return Fail(
            "usage: --sync DIR --record FILE --scenario stream|raise|idle|linger|calls ...");
    const std::uint64_t startNs = benchhost::CounterNs();
    if (!StoreSettings(o)) return Fail("cannot store the settings");

    CWintabLibrary wintab;
    if (!wintab.Load()) return Fail(wintab.Error());

    std::string record;
    char line[160];
    std::snprintf(line, sizeof line, "start_ns %llu\n", static_cast<unsigned long long>(startNs));
    record += line;

    struct Got {
        std::uint64_t arrivalNs, callNs;
        Packet p;
    };
    std::vector<Got> got;
    got.reserve(static_cast<std::size_t>(o.packets > 0 ? o.packets : 16));
    std::uint64_t lastPacketNs = 0;
    long announced = 0;
    const bool draining = o.scenario == "drain";
    CMessageWindow window([&](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        if (draining) {
            // Let the queue fill: count the announcements, fetch nothing.
            ++announced;
            lastPacketNs = benchhost::CounterNs();
            return;
        }
        Got g{};
        g.arrivalNs = benchhost::CounterNs();
        const int n = wintab.PacketsGet(reinterpret_cast<HCTX>(lParam), 1, &g.p);
        g.callNs = benchhost::CounterNs() - g.arrivalNs;
        lastPacketNs = g.arrivalNs;
        if (n == 1) got.push_back(g);
    });
    if (!window.Create()) return Fail(window.Error());

    Say(o, "ready");
    if (!window.PumpUntil([&] { return host::FileExists(SyncFile(o, "go")); }, kWaitMs))
        return Fail("no go from the pad side");

    LOGCONTEXTA ctx;
    std::memset(&ctx, 0, sizeof ctx);
    wintab.Info(WTI_DEFCONTEXT, 0, &ctx);
    bench::UseBenchLayout(&ctx);
    // A standard context posts messages only when asked to, as applications do.
    if (o.compatibility == "standard") ctx.lcOptions |= CXO_MESSAGES;
    std::snprintf(line, sizeof line, "context %ld %ld\n", static_cast<long>(ctx.lcOutExtX),
                  static_cast<long>(ctx.lcOutExtY));
    record += line;

    if (o.scenario == "calls") {
        auto call = [&](const char* name, double ms) {
            std::snprintf(line, sizeof line, "call %s %.4f\n", name, ms);
            record += line;
        };
        for (long i = 0; i < o.cycles; ++i) {
            std::uint64_t s = benchhost::CounterNs();
            HCTX h = wintab.Open(window.Handle(), &ctx, 1);
            call("open", MsSince(s));
            window.PumpUntil(nullptr, kSettleMs + PassOffsetMs(i, o.cycles));
            s = benchhost::CounterNs();
            wintab.Enable(h, 0);
            call("disable", MsSince(s));
            s = benchhost::CounterNs();
            wintab.Enable(h, 1);
            call("enable", MsSince(s));
            window.PumpUntil(nullptr, kSettleMs + PassOffsetMs(o.cycles - 1 - i, o.cycles));
            s = benchhost::CounterNs();
            wintab.Close(h);
            call("close", MsSince(s));
            window.PumpPending();
        }
    } else {
        HCTX h = wintab.Open(window.Handle(), &ctx, 1);
        if (h == nullptr) return Fail("WTOpenA failed");
        Say(o, "opened");
        // The pad is done, and every expected packet is in or a second and a
        // half has passed without one. The context stays open until the pad
        // side has taken its readings of this process's threads.
        auto allIn = [&](long count) {
            return [&, count] {
                if (!host::FileExists(SyncFile(o, "streamed"))) return false;
                if (count >= o.packets) return true;
                return lastPacketNs == 0 || benchhost::CounterNs() - lastPacketNs > 1500000000u;
            };
        };
        if (draining) {
            window.PumpUntil([&] { return allIn(announced)(); }, 10 * kWaitMs);
            std::vector<Packet> buffer(kDrainBatch);
            long drained = 0;
            const std::uint64_t t0 = benchhost::CounterNs();
            for (int n; (n = wintab.PacketsGet(h, kDrainBatch, buffer.data())) > 0;) drained += n;
            const std::uint64_t ns = benchhost::CounterNs() - t0;
            std::snprintf(line, sizeof line, "drain %ld %llu\n", drained,
                          static_cast<unsigned long long>(ns));
            record += line;
        } else if (o.scenario == "idle") {
            window.PumpUntil([&] { return host::FileExists(SyncFile(o, "stop")); }, 10 * kWaitMs);
        } else if (o.scenario == "linger") {
            // The context disabled on the pad side's word, the client staying.
            window.PumpUntil([&] { return host::FileExists(SyncFile(o, "disable")); }, kWaitMs);
            wintab.Enable(h, 0);
            Say(o, "disabled");
            window.PumpUntil([&] { return host::FileExists(SyncFile(o, "stop")); }, 10 * kWaitMs);
        } else {
            // raise: on the pad side's word the context is disabled and
            // enabled again, which puts it on top of the overlap order.
            bool raise = o.scenario == "raise";
            window.PumpUntil(
                [&] {
                    if (raise && host::FileExists(SyncFile(o, "raise"))) {
                        raise = false;
                        wintab.Enable(h, 0);
                        wintab.Enable(h, 1);
                        std::snprintf(line, sizeof line, "raised_ns %llu\n",
                                      static_cast<unsigned long long>(benchhost::CounterNs()));
                        record += line;
                        Say(o, "raised");
                    }
                    return allIn(static_cast<long>(got.size()))();
                },
                10 * kWaitMs);
        }
        wintab.Close(h);
        for (const Got& g : got) {
            std::snprintf(line, sizeof line, "packet %llu %ld %ld %lu %llu\n",
                          static_cast<unsigned long long>(g.arrivalNs), static_cast<long>(g.p.x),
                          static_cast<long>(g.p.y), static_cast<unsigned long>(g.p.pressure),
                          static_cast<unsigned long long>(g.callNs));
            record += line;
        }
    }
    if (!host::WriteTextFile(o.record, record)) return Fail("cannot write " + o.record);
    wintab.Unload();
    return 0;
}
