#include "inkslab/capture_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/whole_file.h"
#include "core/protocol_modes.h"
#include "inkslab/command.h"

namespace {

constexpr const char kDescription[] =
    "Captures a signature through the driver (on Linux the native library, on\n"
    "Windows wintab32.dll, loaded as an application loads it; with the Wintab\n"
    "calls an application makes) and writes it as SVG and CSV. It stops after the\n"
    "time limit, after the number of strokes, after the pen has rested for the\n"
    "idle time, when the simulated pad has sent everything, or on Ctrl-C (or\n"
    "SIGTERM), whichever comes first, and writes what it has captured.";

void DeclarePad(tools::CCommandLine& line, CaptureOptions* o) {
    line.Group(
        "Where the pad is (the driver takes the port number, speed and protocol mode\n"
        "from the settings, see 'inkslab config show'; with neither option, the port\n"
        "the settings name: on Linux COMn is the device in the environment variable\n"
        "INKSLAB_COM<n>, else the one the settings' port map gives COMn (inkslab\n"
        "detect --write stores it for a USB adapter), else /dev/ttyS<n-1>):");
    line.Text("--port", &o->port, "DEVICE",
              "(Linux) a serial device, e.g. /dev/ttyUSB0, standing for\n"
              "the COM port the settings name (INKSLAB_COM<n> is set to it)");
    line.Flag("--simulate", &o->simulate,
              "(Linux) a simulated pad on a new pseudo-terminal, standing for the\n"
              "COM port the settings name; it speaks the configured\n"
              "protocol mode with the configured device key (PadSKey)");
    line.Group("Simulation options (with --simulate; the built-in signature by default):");
    line.Text("--samples", &o->samplesFile, "FILE",
              "send the samples of a CSV file, 'x,y,pressure' per line in\n"
              "device units (-2047..2048; pressure 0 lifts the pen)");
    line.Text("--shape", &o->shape, "NAME",
              "send a generated shape: line, square, circle or zigzag");
}

void DeclareStopAndOutput(tools::CCommandLine& line, CaptureOptions* o) {
    line.Group("When to stop:");
    line.Number("--seconds", &o->seconds, 0.1, 86400, "S",
                "time limit in seconds (default 30; with --simulate 120)");
    line.Whole("--strokes", &o->strokeLimit, 1, 1000000, "N", "stop after N complete strokes");
    line.Number("--idle", &o->idleSeconds, 0.1, 86400, "S",
                "stop once the pen has been up for S seconds after at least\n"
                "one stroke");
    line.Group("Output:");
    line.Text("--svg", &o->svgPath, "FILE",
              "SVG output (default signature.svg): stroke width from\n"
              "pressure, the output rectangle as the view box");
    line.Text("--csv", &o->csvPath, "FILE",
              "CSV output: time,x,y,pressure,buttons per packet (default\n"
              "signature.csv)");
    line.Whole("--width", &o->width, 16, 100000, "W",
               "width of the context's output rectangle; its height\n"
               "follows the pad's aspect ratio (default 2000)");
    line.Flag("--quiet", &o->quiet,
              "no live status line (elapsed time, packets per second, pen\n"
              "up or down, strokes) on standard error");
    line.Text("--ready", &o->readyPath, "FILE",
              "create FILE once the context is open (for scripts that\n"
              "start the pen only then)");
    line.Group("Settings:");
    line.Text("--registry", &o->registry, "FILE",
              "(Linux) read the settings from this registry file instead of\n"
              "$INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/registry.reg,\n"
              "else ~/.config/inkslab/registry.reg");
}

}  // namespace

int CaptureUsage(const std::string& message) { return tools::UsageError(kCaptureName, message); }

int CaptureFail(CStatusLine& status, const std::string& message, int code) {
    // The status line is redrawn with a carriage return and has no newline of its own, so without
    // this the error would run on behind it. It prints nothing if no status was shown.
    status.Finish();
    std::fprintf(stderr, "%s: %s\n", kCaptureName, message.c_str());
    return code;
}

int ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* o) {
    tools::CCommandLine line(
        kCaptureName, "inkslab capture [--port DEVICE | --simulate [SIMULATION OPTIONS]] [OPTIONS]",
        kDescription);
    DeclarePad(line, o);
    DeclareStopAndOutput(line, o);
    line.Footer(
        "Prints a summary on standard output: why it stopped, packets, strokes, the\n"
        "seconds of pen data and the packet rate, and the files written.\n"
        "Exit status: 0 captured and written; 1 no packets, the driver, the pad or\n"
        "the output failed; 2 bad usage.");
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc == 0 ? 1 : rc;
    if (o->simulate && !o->port.empty())
        return line.Usage("--port and --simulate exclude each other");
    if (!o->simulate && (!o->samplesFile.empty() || !o->shape.empty()))
        return line.Usage("--samples and --shape need --simulate");
    if (!o->samplesFile.empty() && !o->shape.empty())
        return line.Usage("--samples and --shape exclude each other");
    if (o->svgPath == o->csvPath) return line.Usage("--svg and --csv name the same file");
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

int RunCaptureCommand(int argc, const char* const* argv) {
    CaptureOptions options;
    int parsed = ParseCaptureOptions(argc, argv, &options);
    if (parsed == 1) return 0;
    if (parsed != 0) return parsed;
    return RunCapture(options);
}

// A namespace-scope object, so its constructor receives the name, description and handler during
// static initialization; RunCaptureCommand is reached through this entry and not by a direct call
// here.
const InkslabCommandRegistration kRegistration({"capture", kCaptureDescription, RunCaptureCommand});

}  // namespace
