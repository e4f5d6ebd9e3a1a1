/*
 * Turns the command line of the capture command into a CaptureOptions, decides when a running
 * capture ends, and turns the recorded strokes into files and a summary. RunCaptureCommand drives
 * it: it parses first and hands over to RunCapture only if that returns 0. CaptureStopReason and
 * CaptureSeconds read the parsed options and the recorder but change nothing. FinishCapture
 * expects a recorder that already holds its packets, since it writes both files from it in one go.
 * Errors leave through CaptureUsage or CaptureFail, which print one line and return the exit code
 * to pass on.
 */
#include "inkslab/capture_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/whole_file.h"
#include "core/protocol_modes.h"
#include "inkslab/command.h"

namespace {

// The defaults and ranges quoted here are plain text, so they must be changed together with
// CaptureOptions, CaptureSeconds and the limits in ParseCaptureOptions.
constexpr const char kUsage[] =
    "usage: inkslab capture [--port DEVICE | --simulate [SIMULATION OPTIONS]] [OPTIONS]\n"
    "\n"
    "Captures a signature through the driver (on Linux the native library, on\n"
    "Windows wintab32.dll, loaded as an application loads it; with the Wintab\n"
    "calls an application makes) and writes it as SVG and CSV. It stops after the\n"
    "time limit, after the number of strokes, after the pen has rested for the\n"
    "idle time, when the simulated pad has sent everything, or on Ctrl-C (or\n"
    "SIGTERM), whichever comes first, and writes what it has captured.\n"
    "\n"
    "Where the pad is (the driver takes the port number, speed and protocol mode\n"
    "from the settings, see 'inkslab config show'):\n"
    "  (neither option)  the port the settings name; on Linux COMn is the device in\n"
    "                    the environment variable INKSLAB_COM<n>, else the one the\n"
    "                    settings' port map gives COMn (inkslab detect --write\n"
    "                    stores it for a USB adapter), else /dev/ttyS<n-1>\n"
    "  --port DEVICE     (Linux) a serial device, e.g. /dev/ttyUSB0, standing for\n"
    "                    the COM port the settings name (INKSLAB_COM<n> is set to it)\n"
    "  --simulate        (Linux) a simulated pad on a new pseudo-terminal, standing for the\n"
    "                    COM port the settings name; it speaks the configured\n"
    "                    protocol mode with the configured device key (PadSKey)\n"
    "\n"
    "Simulation options (with --simulate; the built-in signature by default):\n"
    "  --samples FILE    send the samples of a CSV file, 'x,y,pressure' per line in\n"
    "                    device units (-2047..2048; pressure 0 lifts the pen)\n"
    "  --shape NAME      send a generated shape: line, square, circle or zigzag\n"
    "\n"
    "When to stop:\n"
    "  --seconds S       time limit in seconds (default 30; with --simulate 120)\n"
    "  --strokes N       stop after N complete strokes\n"
    "  --idle S          stop once the pen has been up for S seconds after at least\n"
    "                    one stroke\n"
    "\n"
    "Output:\n"
    "  --svg FILE        SVG output (default signature.svg): stroke width from\n"
    "                    pressure, the output rectangle as the view box\n"
    "  --csv FILE        CSV output: time,x,y,pressure,buttons per packet (default\n"
    "                    signature.csv)\n"
    "  --width W         width of the context's output rectangle; its height\n"
    "                    follows the pad's aspect ratio (default 2000)\n"
    "  --quiet           no live status line (elapsed time, packets per second, pen\n"
    "                    up or down, strokes) on standard error\n"
    "  --ready FILE      create FILE once the context is open (for scripts that\n"
    "                    start the pen only then)\n"
    "\n"
    "  --registry FILE   (Linux) read the settings from this registry file instead of\n"
    "                    $INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/registry.reg,\n"
    "                    else ~/.config/inkslab/registry.reg\n"
    "  --help            this text\n"
    "\n"
    "Prints a summary on standard output: why it stopped, packets, strokes, the\n"
    "seconds of pen data and the packet rate, and the files written.\n"
    "Exit status: 0 captured and written; 1 no packets, the driver, the pad or\n"
    "the output failed; 2 bad usage.\n";

}  // namespace

// Returns the code instead of exiting, so a caller can print and leave in one return statement.
// The message may contain what the user typed; it is passed as an argument to %s, so a percent
// sign in it prints as it stands.
int CaptureUsage(const std::string& message) {
    std::fprintf(stderr, "%s: %s (see inkslab capture --help)\n", kCaptureName, message.c_str());
    return kExitUsage;
}

int CaptureFail(CStatusLine& status, const std::string& message, int code) {
    // The status line is redrawn with a carriage return and has no newline of its own, so without
    // this the error would run on behind it. It prints nothing if no status was shown.
    status.Finish();
    std::fprintf(stderr, "%s: %s\n", kCaptureName, message.c_str());
    return code;
}

namespace {

// Accepts the text only if strtod consumes it to the last character, so "30" passes and "30s"
// fails. *out is written on success only, which lets a caller pass an option field directly and
// keep its default on failure.
bool ParseNumber(const std::string& text, double low, double high, double* out) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The range test is negated as a whole because NaN, which strtod can read, fails both
    // comparisons and is thus refused; "value < low || value > high" would let it through.
    // Infinity fails the upper bound.
    if (text.empty() || end != text.c_str() + text.size() || !(value >= low && value <= high)) {
        return false;
    }
    *out = value;
    return true;
}

}  // namespace

// Overwrites the defaults already in *o as it goes: a repeated option keeps its last value, and
// after an error the earlier ones stay set. Conflicts between options are checked after the loop,
// so their order on the command line does not matter.
int ParseCaptureOptions(int argc, char** argv, CaptureOptions* o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 1;
        }
        if (arg == "--simulate") {
            o->simulate = true;
            continue;
        }
        if (arg == "--quiet") {
            o->quiet = true;
            continue;
        }
        // Each option that takes a value must be both here and in the chain below. Missing here,
        // it is refused as unknown; missing there, its value is dropped without a message.
        static const char* const kWithValue[] = {"--port",    "--samples",  "--shape", "--seconds",
                                                 "--strokes", "--idle",     "--svg",   "--csv",
                                                 "--width",   "--registry", "--ready"};
        bool known = std::any_of(std::begin(kWithValue), std::end(kWithValue),
                                 [&](const char* name) { return arg == name; });
        if (!known) {
            return CaptureUsage(arg.rfind('-', 0) == 0 ? "unknown option '" + arg + "'"
                                                       : "unexpected argument '" + arg + "'");
        }
        if (i + 1 >= argc) return CaptureUsage(arg + " needs a value");
        // Moves the loop index past the value, so that it is not read as an option in the next
        // round.
        std::string value = argv[++i];
        // With empty values refused, an empty port, samplesFile or shape can only mean "not
        // given", which the checks after the loop rely on.
        if (value.empty()) return CaptureUsage(arg + " needs a value");
        double number = 0;
        if (arg == "--port") {
            o->port = value;
        } else if (arg == "--samples") {
            o->samplesFile = value;
        } else if (arg == "--shape") {
            o->shape = value;
        } else if (arg == "--seconds") {
            // Goes through a local because seconds is an optional: it stays unset unless a valid
            // number was given, and CaptureSeconds then chooses the default.
            if (!ParseNumber(value, 0.1, 86400, &number)) {
                return CaptureUsage("--seconds needs a number from 0.1 to 86400, not '" + value +
                                    "'");
            }
            o->seconds = number;
        } else if (arg == "--strokes") {
            // The lower bound is 1 because 0 in strokeLimit stands for no limit.
            if (!ParseWhole(value, 1, 1000000, &o->strokeLimit)) {
                return CaptureUsage("--strokes needs a whole number from 1 to 1000000, not '" +
                                    value + "'");
            }
        } else if (arg == "--idle") {
            if (!ParseNumber(value, 0.1, 86400, &o->idleSeconds)) {
                return CaptureUsage("--idle needs a number from 0.1 to 86400, not '" + value + "'");
            }
        } else if (arg == "--svg") {
            o->svgPath = value;
        } else if (arg == "--csv") {
            o->csvPath = value;
        } else if (arg == "--width") {
            if (!ParseWhole(value, 16, 100000, &o->width)) {
                return CaptureUsage("--width needs a whole number from 16 to 100000, not '" +
                                    value + "'");
            }
        } else if (arg == "--registry") {
            o->registry = value;
        } else if (arg == "--ready") {
            o->readyPath = value;
        }
    }
    if (o->simulate && !o->port.empty())
        return CaptureUsage("--port and --simulate exclude each other");
    if (!o->simulate && (!o->samplesFile.empty() || !o->shape.empty())) {
        return CaptureUsage("--samples and --shape need --simulate");
    }
    if (!o->samplesFile.empty() && !o->shape.empty()) {
        return CaptureUsage("--samples and --shape exclude each other");
    }
    // Compares the final names, defaults included: "--csv signature.svg" alone is refused because
    // svgPath still has that name.
    if (o->svgPath == o->csvPath) return CaptureUsage("--svg and --csv name the same file");
    return 0;
}

const char* CaptureStopReason(const CaptureOptions& o, const CStrokeRecorder& recorder,
                              CaptureClock::time_point now, CaptureClock::time_point end,
                              CaptureClock::time_point lastPacket) {
    // The tests run in order of precedence, so when several conditions hold at once the time limit
    // is the reason reported.
    if (now >= end) return "time limit";
    if (o.strokeLimit > 0 && recorder.FinishedStrokes() >= static_cast<std::size_t>(o.strokeLimit))
        return "stroke count";
    // A pen that has not finished a stroke never counts as resting, so the user may take time to
    // begin. With idleSeconds 2 and the last packet at 10.0 s, 11.5 s gives null and 12.0 s gives
    // "pen at rest".
    if (o.idleSeconds > 0 && recorder.FinishedStrokes() > 0 && !recorder.PenDown() &&
        SecondsSince(lastPacket, now) >= o.idleSeconds)
        return "pen at rest";
    return nullptr;
}

double CaptureSeconds(const CaptureOptions& o) {
    return o.seconds ? *o.seconds : (o.simulate ? 120.0 : 30.0);
}

int FinishCapture(const CaptureOptions& o, CStatusLine& status, const CStrokeRecorder& recorder,
                  const OutputRect& rect, const std::string& stopReason,
                  CaptureClock::time_point start, CaptureClock::time_point stopped, int mode) {
    const auto& packets = recorder.Packets();
    const auto strokes = recorder.Strokes();
    if (packets.empty()) {
        // The elapsed time is cut to whole seconds, so 4.9 s reads as "4 s". The protocol mode
        // picks the hint, as a mode that only learns the key yields no packets even with a working
        // port.
        return CaptureFail(
            status, "no packets in " +
                        std::to_string(static_cast<int>(SecondsSince(start, stopped))) + " s: " +
                        (ProtocolModeOf(mode).learnsKey
                             ? "protocol mode 3 only learns the device key and gives no "
                               "packets"
                             : "check the port, its speed and the protocol mode "
                               "(inkslab config show, inkslab detect)"));
    }
    // Each file whole or not at all: a full disk leaves the previous ones.
    std::string writeError;
    // The SVG goes first and a failure ends the chain: the CSV is then not attempted, while a CSV
    // failure leaves the new SVG in place. Either way writeError describes the one that failed.
    if (!WriteWholeFile(o.svgPath, SignatureSvg(strokes, rect, recorder.MaxPressure()),
                        &writeError) ||
        !WriteWholeFile(o.csvPath, SignatureCsv(packets), &writeError)) {
        return CaptureFail(status, writeError);
    }
    // Pen time comes from the packets' own millisecond stamps, not from start and stopped, so
    // waiting before the first packet does not lower the rate. Stamps 5000 to 7500 with 500
    // packets give 2.50 s and 200 packets/s.
    const double seconds =
        packets.size() > 1 ? (packets.back().pkTime - packets.front().pkTime) / 1000.0 : 0.0;
    std::printf("%s: stopped on %s: %zu packets, %zu strokes, %.2f s of pen data", kCaptureName,
                stopReason.c_str(), packets.size(), strokes.size(), seconds);
    // A single packet, or packets that share one stamp, give 0 seconds; the rate is then left out
    // instead of dividing by zero.
    if (seconds > 0) std::printf(", %.0f packets/s", static_cast<double>(packets.size()) / seconds);
    std::printf("\n%s: wrote %s and %s\n", kCaptureName, o.svgPath.c_str(), o.csvPath.c_str());
    return 0;
}

namespace {

int RunCaptureCommand(int argc, char** argv) {
    CaptureOptions options;
    int parsed = ParseCaptureOptions(argc, argv, &options);
    // The parser's 1 means that help was printed, which is a success for the shell, so it must
    // become 0 before other nonzero results are returned as exit codes.
    if (parsed == 1) return 0;
    if (parsed != 0) return parsed;
    return RunCapture(options);
}

// A namespace-scope object, so its constructor receives the name, description and handler during
// static initialization; RunCaptureCommand is reached through this entry and not by a direct call
// here.
const InkslabCommandRegistration kRegistration({"capture", kCaptureDescription, RunCaptureCommand});

}  // namespace
