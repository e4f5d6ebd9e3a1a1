// service_wine: the pad service's figures under Wine, beside today's
// in-process ones from the same runs (e2e_bench's): padsim at the pad's rate
// (400 frames/s) on a pseudo-terminal mapped to a COM port, e2e_bench_client
// .exe loading the real wintab32.dll, and this program as the pad and the
// observer. Each run is made twice over: in-process (PadService off) and
// through inkslab-pad.exe (PadService on, inkslab-pad.exe beside the DLL),
// in the standard profile; the pair of two-client runs, once more with
// programs that call only A entry points (auto: classic contexts, which the
// service serves too).
//
//   stream-in-process   pad -> client latency, CPU of the client process
//   stream-service-1    the same through the service, one client
//   stream-service-N    N clients with an enabled context each; the measured
//                       one opened last, on top, and gets every stroke
//   stream-service-2, stream-a-only-2
//                       two clients through the service, standard ones and
//                       A-only ones (classic contexts)
//   routing             two clients: the top one gets a stroke, the other is
//                       raised (disabled and enabled: on top) and the next
//                       stroke starts as soon as it is: it goes, whole, to it
//   compare-1, compare-N
//                       the service's runs beside the in-process one: CPU
//                       of the service and the client (with the other
//                       clients' DLL threads) against the in-process
//                       client's, p99 latency, and the wake-ups
//                       of the application's process beyond its main thread
//   linger-*            a context enabled with the port silent, then
//                       disabled: the time from the disable to the port's
//                       close, and the reader's wake-ups in each state
//
// usage: service_wine --client EXE --prefix DIR --work DIR [--com N]
//                     [--seconds S] [--clients N] [--only NAME,...]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_run.h"

namespace {

constexpr int kExitUsage = 2;

const char kHelp[] =
    "usage: service_wine --client EXE --prefix DIR --work DIR [--com N] [--seconds S]\n"
    "                    [--clients N] [--only NAME,...]\n"
    "\n"
    "  --client EXE   e2e_bench_client.exe, beside wintab32.dll and inkslab-pad.exe\n"
    "  --prefix DIR   the Wine prefix to use (made when missing)\n"
    "  --work DIR     where the clients' records and the handshake files go\n"
    "  --com N        COM port the prefix maps to the pad (1..256, default 9)\n"
    "  --seconds S    length of each stream and of each idle window, 1..3600 (default 10)\n"
    "  --clients N    clients of the many-clients run, 2..32 (default 8)\n"
    "  --only NAMES   runs only these (comma-separated): stream-in-process,\n"
    "                 stream-service-1, stream-service-many, stream-service-2,\n"
    "                 stream-a-only-2, routing, linger-in-process, linger-service\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "service_wine: %s (see service_wine --help)\n", message.c_str());
    return kExitUsage;
}

bool Number(const std::string& text, double low, double high, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && *out >= low && *out <= high;
}

const char* const kRuns[] = {"stream-in-process", "stream-service-1", "stream-service-many",
                             "stream-service-2",  "stream-a-only-2",  "routing",
                             "linger-in-process", "linger-service"};

// The service's runs beside the in-process one of the same minutes: the CPU
// of the service and every client against the in-process client's, the
// p99 latency, and the wake-ups in the measured application's process
// beyond its main thread (the DLL's threads: the in-process worker, or
// what waits on the pipe).
// The other clients' main threads are left out: they only wait for the
// benchmark's handshake files, which no in-process run has beside it.
void Compare(const std::string& name, const StreamFigures& local, const StreamFigures& service) {
    if (!local.valid || !service.valid || service.measuredMainCpuMsPerS < 0) return;
    const double localMs = local.clientsCpuMsPerS;
    const double peersMainMs = service.mainCpuMsPerS - service.measuredMainCpuMsPerS;
    const double serviceMs = service.clientsCpuMsPerS - peersMainMs + service.serviceCpuMsPerS;
    const double localDll = local.clientsCpuMsPerS - local.mainCpuMsPerS;
    const double serviceDll =
        service.clientsCpuMsPerS - service.mainCpuMsPerS + service.serviceCpuMsPerS;
    std::printf(
        "%-18s cpu_ratio=%.3f (service_and_client_ms_per_s=%.2f in_process_client_ms_per_s=%.2f) "
        "driver_cpu_ratio=%.3f (service_and_dll_threads=%.2f worker=%.2f) "
        "p99_delta_ms=%.3f (p99_in_process_ms=%.3f p99_service_ms=%.3f) "
        "app_dll_thread_wakeups_per_s in_process=%.0f service=%.0f "
        "app_main_thread_wakeups_per_s in_process=%.0f service=%.0f\n",
        name.c_str(), localMs > 0 ? serviceMs / localMs : -1, serviceMs, localMs,
        localDll > 0 ? serviceDll / localDll : -1, serviceDll, localDll,
        (service.p99Us - local.p99Us) / 1e3, local.p99Us / 1e3, service.p99Us / 1e3,
        local.clientWakeupsPerS - local.mainWakeupsPerS,
        service.clientWakeupsPerS - service.mainWakeupsPerS, local.mainWakeupsPerS,
        service.mainWakeupsPerS);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    WineSetup wine;
    double seconds = 10;
    double clients = 8;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        double n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--client" && hasValue) {
            wine.client = argv[++i];
        } else if (a == "--prefix" && hasValue) {
            wine.prefix = argv[++i];
        } else if (a == "--work" && hasValue) {
            wine.work = argv[++i];
        } else if (a == "--com" && hasValue && Number(argv[i + 1], 1, 256, &n)) {
            wine.com = static_cast<int>(n);
            ++i;
        } else if (a == "--seconds" && hasValue && Number(argv[i + 1], 1, 3600, &seconds)) {
            ++i;
        } else if (a == "--clients" && hasValue && Number(argv[i + 1], 2, 32, &clients)) {
            ++i;
        } else if (a == "--only" && hasValue) {
            only = "," + std::string(argv[++i]) + ",";
        } else {
            return Usage("bad argument '" + a + "'");
        }
    }
    if (wine.client.empty() || wine.prefix.empty() || wine.work.empty())
        return Usage("--client, --prefix and --work are needed");
    auto wanted = [&](const std::string& name) {
        return only.empty() || only.find("," + name + ",") != std::string::npos;
    };
    for (std::size_t start = 1; start < only.size();) {
        const std::size_t comma = only.find(',', start);
        const std::string name = only.substr(start, comma - start);
        bool known = false;
        for (const char* run : kRuns) known = known || name == run;
        if (!known) return Usage("--only: no run named '" + name + "'");
        start = comma + 1;
    }
    std::string error;
    if (!PrepareWine(wine, &error)) {
        std::fprintf(stderr, "service_wine: %s\n", error.c_str());
        return 1;
    }
    PrintHeader("wine, the pad service beside in-process");
    // The pad's rate, as e2e_bench's pad-rate-400.
    StreamPlan plan;
    for (const StreamPlan& p : StreamPlans(false, seconds))
        if (p.name == "pad-rate-400") plan = p;
    const auto frames = FramesFor(plan);
    const auto expected = ExpectedFor(plan, frames);
    bool ok = true;
    StreamFigures inProcess, throughOne, throughMany;
    struct Stream {
        const char* name;
        bool service;
        int clients;
        // auto with no W call: programs that call only A entry points.
        const char* compatibility = "standard";
    };
    const int many = static_cast<int>(clients);
    const std::string manyName = "stream-service-" + std::to_string(many);
    for (const Stream& s :
         {Stream{"stream-in-process", false, 1}, Stream{"stream-service-1", true, 1},
          Stream{"stream-service-many", true, many}, Stream{"stream-service-2", true, 2},
          Stream{"stream-a-only-2", true, 2, "auto"}}) {
        if (!wanted(s.name)) continue;
        wine.service = s.service;
        wine.clients = s.clients;
        wine.compatibility = s.compatibility;
        StreamPlan named = plan;
        named.name = std::string(s.name) == "stream-service-many" ? manyName : s.name;
        StreamFigures* figures = std::string(s.name) == "stream-in-process"     ? &inProcess
                                 : std::string(s.name) == "stream-service-1"    ? &throughOne
                                 : std::string(s.name) == "stream-service-many" ? &throughMany
                                                                                : nullptr;
        ok = ReportStream(named, frames, expected,
                          RunWineStream(wine, named, frames, expected.size()), figures) &&
             ok;
    }
    Compare("compare-1", inProcess, throughOne);
    Compare("compare-" + std::to_string(many), inProcess, throughMany);
    wine.clients = 1;
    wine.compatibility = "standard";
    if (wanted("routing")) {
        wine.service = true;
        // Strokes of half a second around a tenth of a second of lifted pen.
        ok = ReportRouting(RunWineRouting(wine, plan, 200, 40)) && ok;
    }
    for (const bool service : {false, true}) {
        if (!wanted(service ? "linger-service" : "linger-in-process")) continue;
        wine.service = service;
        ok = ReportLinger(RunWineLinger(wine, seconds)) && ok;
    }
    StopWine(wine);
    return ok ? 0 : 1;
}
