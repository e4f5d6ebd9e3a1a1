// e2e_bench: the driver end to end against a simulated pad on a
// pseudo-terminal. Natively the driver runs in this process; with --wine it
// is the real wintab32.dll in a Win32 client under Wine, in a prefix of its
// own, and this program is the pad and the observer. Prints one row per
// figure; exit code 1 when a run failed or a packet was lost or changed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_run.h"

namespace {

// Differs from the 1 of a failed run, so a script can tell a bad command line from a bad result.
constexpr int kExitUsage = 2;

const char kHelp[] =
    "usage: e2e_bench [--smoke] [--seconds S] [--only NAME,...] [--dump DIR] [--wine CLIENT.exe "
    "--prefix DIR --work DIR [--com N]]\n"
    "\n"
    "  --smoke        a quarter second per stream, half a second idle, one call cycle:\n"
    "                 checks that it works and that no packet is lost or changed\n"
    "  --seconds S    length of each paced stream, 1..3600 (default 10)\n"
    "  --only NAMES   runs only these (comma-separated): line-rate-115200, pad-rate-400,\n"
    "                 pad-rate-400-usb,\n"
    "                 mode2-100-9600, unpaced-ceiling, drain, idle, calls\n"
    "  --dump DIR     writes every packet's latency and call time, one CSV per stream run\n"
    "  --wine EXE     the Win32 client (beside wintab32.dll), run under Wine\n"
    "  --prefix DIR   the Wine prefix to use (made when missing)\n"
    "  --work DIR     where the client's records and the handshake files go\n"
    "  --com N        COM port the prefix maps to the pad (1..256, default 9)\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "e2e_bench: %s (see e2e_bench --help)\n", message.c_str());
    return kExitUsage;
}

// An empty list selects every run. The commas put around both strings make only whole names match:
// "pad-rate-400" is not found in "pad-rate-400-usb".
bool Wanted(const std::string& only, const std::string& name) {
    if (only.empty()) return true;
    return ("," + only + ",").find("," + name + ",") != std::string::npos;
}

}  // namespace

// Checks the whole command line before it touches Wine or starts a run. The runs then go one after
// another, and a failed one is remembered in ok while the rest still run.
int main(int argc, char** argv) {
    bool smoke = false;
    double seconds = 10.0;
    std::string only;
    WineSetup wine;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the option's value, so that the loop does not take the value for an
        // option. Whatever follows is taken, even if it begins with dashes.
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--smoke") {
            smoke = true;
        } else if (a == "--seconds") {
            if (!value(&v)) return Usage("--seconds needs a number");
            char* end = nullptr;
            seconds = std::strtod(v.c_str(), &end);
            // Rejects trailing text such as "10s", an empty value and, because the range test is
            // negated, NaN, which fails both comparisons.
            if (*end || end == v.c_str() || !(seconds >= 1 && seconds <= 3600))
                return Usage("--seconds takes 1..3600");
        } else if (a == "--only") {
            if (!value(&only)) return Usage("--only needs a value");
        } else if (a == "--dump") {
            if (!value(&v)) return Usage("--dump needs a directory");
            SetDumpDir(v);
        } else if (a == "--wine") {
            if (!value(&wine.client)) return Usage("--wine needs the client program");
        } else if (a == "--prefix") {
            if (!value(&wine.prefix)) return Usage("--prefix needs a directory");
        } else if (a == "--work") {
            if (!value(&wine.work)) return Usage("--work needs a directory");
        } else if (a == "--com") {
            if (!value(&v)) return Usage("--com needs a number");
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (*end || end == v.c_str() || n < 1 || n > 256) return Usage("--com takes 1..256");
            wine.com = static_cast<int>(n);
        } else {
            return Usage("unknown option '" + a + "'");
        }
    }
    // Checks each name up front, since a misspelt one would otherwise match no run and still end
    // in success. "idle,calls" is cut at 4 and then at its end, 10, after which start is 11 and
    // the loop stops. A trailing comma leaves an empty name, which is refused.
    for (std::size_t start = 0; !only.empty() && start <= only.size();) {
        const std::size_t comma = std::min(only.find(',', start), only.size());
        const std::string name = only.substr(start, comma - start);
        bool known = name == "idle" || name == "calls" || name == "drain";
        // Stream names come from the plans themselves; the three other runs have no plan in that
        // list and are named above.
        for (const StreamPlan& plan : StreamPlans(false)) known = known || plan.name == name;
        if (!known) return Usage("--only: no run named '" + name + "'");
        start = comma + 1;
    }
    const bool underWine = !wine.client.empty();
    if (underWine && (wine.prefix.empty() || wine.work.empty()))
        return Usage("--wine needs --prefix and --work");
    // Without --wine these two would have no effect, so they are refused instead of quietly
    // starting a native run.
    if (!underWine && (!wine.prefix.empty() || !wine.work.empty()))
        return Usage("--prefix and --work belong to --wine");

    // Nothing can be measured without a working prefix, so a failure here ends the program before
    // the header is printed.
    if (underWine) {
        std::string error;
        if (!PrepareWine(wine, &error)) {
            std::fprintf(stderr, "e2e_bench: %s\n", error.c_str());
            return 1;
        }
    }
    PrintHeader(underWine ? "wine" : "native");
    bool ok = true;
    for (const StreamPlan& plan : StreamPlans(smoke, seconds)) {
        if (!Wanted(only, plan.name)) continue;
        const auto frames = FramesFor(plan);
        // Worked out before the run, which takes only the count, as the number of packets to wait
        // for. The report gets the full list and compares the contents.
        const auto expected = ExpectedFor(plan, frames);
        const StreamOutcome o = underWine ? RunWineStream(wine, plan, frames, expected.size())
                                          : RunNativeStream(plan, frames, expected.size());
        // The report stands left of && so that it is called, and its row printed, even after an
        // earlier failure. The runs below keep the same order.
        ok = ReportStream(plan, frames, expected, o) && ok;
    }
    if (Wanted(only, "drain")) {
        // The period of 0 sends the frames unpaced, and latency is off because it means nothing
        // without pacing. This plan serves to build the frames and their expected count; the drain
        // runs take those, not the plan.
        StreamPlan drain{"drain", 1, 115200, smoke ? 500 : kDrainFrames, 0, false};
        const auto frames = FramesFor(drain);
        const std::size_t expected = ExpectedFor(drain, frames).size();
        ok = ReportDrain(underWine ? RunWineDrain(wine, frames, expected)
                                   : RunNativeDrain(frames, expected)) &&
             ok;
    }
    const double idleSeconds = smoke ? 0.5 : 10.0;
    if (Wanted(only, "idle")) {
        // Both branches report the same figures, but the text tells where they were read. Only the
        // native run can count reads, as it wraps the serial layer.
        ok = (underWine
                  ? ReportIdle(RunWineIdle(wine, idleSeconds),
                               "/proc/<pid>/task/<worker>/schedstat and status of the Wine client; "
                               "worker = the thread that WTOpenA added")
                  : ReportIdle(RunNativeIdle(idleSeconds),
                               "/proc/self/task/<worker>/schedstat and status; reads counted at "
                               "the serial seam")) &&
             ok;
    }
    if (Wanted(only, "calls")) {
        // The native run starts each cycle's calls at another point of the worker's 51 ms read
        // pass: 20 cycles give offsets from 0 to 48 ms, while the single smoke cycle uses offset
        // 0.
        const int cycles = smoke ? 1 : 20;
        ok = ReportCalls(underWine ? RunWineCalls(wine, cycles) : RunNativeCalls(cycles)) && ok;
    }
    // Comes after the last run, whether or not the runs passed, because they all share the one
    // prefix.
    if (underWine) StopWine(wine);
    return ok ? 0 : 1;
}
