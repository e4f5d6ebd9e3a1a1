// inkslab capture: a Wintab client on the native library. It loads the
// driver, opens a context on a host window whose messages it drains in
// order (as a Win32 message loop would), fetches one packet per WT_PACKET,
// cuts strokes at pen-up points and proximity changes, and writes the
// signature as SVG and CSV. The pad is a real serial device, the port the
// settings name, or a simulated pad on a pseudo-terminal.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "acquisition/serial_link.h"
#include "common/capture_context.h"
#include "common/capture_packet.h"
#include "common/key_hex.h"
#include "common/signature_writer.h"
#include "common/stroke_recorder.h"
#include "common/whole_file.h"
#include "core/driver_state.h"
#include "core/protocol_modes.h"
#include "decoding/decoder_instances.h"
#include "decoding/long_frame_decoder.h"
#include "entry/module.h"
#include "inkslab/capture_status.h"
#include "inkslab/capture_window.h"
#include "inkslab/command.h"
#include "inkslab/simulated_pad.h"
#include "wintab/wintab_api.h"

namespace {

// The defaults named here are set elsewhere, in CaptureOptions and, for the time limits of 30 and
// 120 seconds, in RunCapture. Change them together.
constexpr const char kUsage[] =
    "usage: inkslab capture [--port DEVICE | --simulate [SIMULATION OPTIONS]] [OPTIONS]\n"
    "\n"
    "Captures a signature through the driver (the native library, with the Wintab\n"
    "calls an application makes) and writes it as SVG and CSV. It stops after the\n"
    "time limit, after the number of strokes, after the pen has rested for the\n"
    "idle time, when the simulated pad has sent everything, or on Ctrl-C (or\n"
    "SIGTERM), whichever comes first, and writes what it has captured.\n"
    "\n"
    "Where the pad is (the driver takes the port number, speed and protocol mode\n"
    "from the settings, see 'inkslab config show'):\n"
    "  (neither option)  the port the settings name: COMn is the device in the\n"
    "                    environment variable INKSLAB_COM<n>, else /dev/ttyS<n-1>\n"
    "  --port DEVICE     a serial device, e.g. /dev/ttyUSB0, standing for the COM\n"
    "                    port the settings name (INKSLAB_COM<n> is set to it)\n"
    "  --simulate        a simulated pad on a new pseudo-terminal, standing for the\n"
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
    "\n"
    "  --registry FILE   read the settings from this registry file instead of\n"
    "                    $INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/registry.reg,\n"
    "                    else ~/.config/inkslab/registry.reg\n"
    "  --help            this text\n"
    "\n"
    "Prints a summary on standard output: why it stopped, packets, strokes, the\n"
    "seconds of pen data and the packet rate, and the files written.\n"
    "Exit status: 0 captured and written; 1 no packets, the driver, the pad or\n"
    "the output failed; 2 bad usage.\n";

constexpr const char kName[] = "inkslab capture";

// ---- options ---------------------------------------------------------------

struct CaptureOptions {
    std::string port;
    bool simulate = false;
    std::string samplesFile;
    std::string shape;
    // Left unset so that RunCapture can choose the default by whether a simulated pad is used.
    std::optional<double> seconds;
    long strokeLimit = 0;  // 0: none
    double idleSeconds = 0;  // 0: never
    std::string svgPath = "signature.svg";
    std::string csvPath = "signature.csv";
    long width = 2000;
    bool quiet = false;
    std::string registry;
};

// Returns the exit code so that a caller can report the error and leave in one statement.
int Usage(const std::string& message) {
    std::fprintf(stderr, "%s: %s (see inkslab capture --help)\n", kName, message.c_str());
    return kExitUsage;
}

bool ParseNumber(const std::string& text, double low, double high, double* out) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // end must reach the end of the text, so "5s" is refused. The range test is negated as a whole
    // because strtod accepts "nan", for which both comparisons are false. On failure *out is left
    // alone.
    if (text.empty() || end != text.c_str() + text.size() || !(value >= low && value <= high)) {
        return false;
    }
    *out = value;
    return true;
}

// 0: parsed; 1: --help printed; otherwise the exit code of a usage error.
int ParseOptions(int argc, char** argv, CaptureOptions* o) {
    // argv[0] is skipped. An option given twice keeps its last value.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            // Arguments after --help are not looked at, but a mistake before it is still reported.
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
        // Checking the name here lets one test for a missing value serve all these options. A new
        // one needs an entry here and a branch below; with the entry alone its value would be read
        // and dropped.
        static const char* const kWithValue[] = {"--port",  "--samples", "--shape", "--seconds",
                                                 "--strokes", "--idle",  "--svg",   "--csv",
                                                 "--width", "--registry"};
        bool known = std::any_of(std::begin(kWithValue), std::end(kWithValue),
                                 [&](const char* name) { return arg == name; });
        if (!known) {
            return Usage(arg.rfind("-", 0) == 0 ? "unknown option '" + arg + "'"
                                                : "unexpected argument '" + arg + "'");
        }
        if (i + 1 >= argc) return Usage(arg + " needs a value");
        // The next argument is taken whatever it looks like: "--svg --quiet" names a file called
        // "--quiet".
        std::string value = argv[++i];
        if (value.empty()) return Usage(arg + " needs a value");
        double number = 0;
        if (arg == "--port") {
            o->port = value;
        } else if (arg == "--samples") {
            o->samplesFile = value;
        } else if (arg == "--shape") {
            o->shape = value;
        } else if (arg == "--seconds") {
            if (!ParseNumber(value, 0.1, 86400, &number)) {
                return Usage("--seconds needs a number from 0.1 to 86400, not '" + value + "'");
            }
            o->seconds = number;
        } else if (arg == "--strokes") {
            if (!ParseWhole(value, 1, 1000000, &o->strokeLimit)) {
                return Usage("--strokes needs a whole number from 1 to 1000000, not '" + value +
                             "'");
            }
        } else if (arg == "--idle") {
            if (!ParseNumber(value, 0.1, 86400, &o->idleSeconds)) {
                return Usage("--idle needs a number from 0.1 to 86400, not '" + value + "'");
            }
        } else if (arg == "--svg") {
            o->svgPath = value;
        } else if (arg == "--csv") {
            o->csvPath = value;
        } else if (arg == "--width") {
            if (!ParseWhole(value, 16, 100000, &o->width)) {
                return Usage("--width needs a whole number from 16 to 100000, not '" + value +
                             "'");
            }
        } else if (arg == "--registry") {
            o->registry = value;
        }
    }
    // Checks between options wait until all are read, so their order on the command line does not
    // matter.
    if (o->simulate && !o->port.empty()) return Usage("--port and --simulate exclude each other");
    if (!o->simulate && (!o->samplesFile.empty() || !o->shape.empty())) {
        return Usage("--samples and --shape need --simulate");
    }
    if (!o->samplesFile.empty() && !o->shape.empty()) {
        return Usage("--samples and --shape exclude each other");
    }
    // With one name for both, the CSV would replace the SVG just written.
    if (o->svgPath == o->csvPath) return Usage("--svg and --csv name the same file");
    return 0;
}

// ---- the capture -----------------------------------------------------------

volatile std::sig_atomic_t g_interrupted = 0;

// Does nothing but set a flag of a type a signal handler may write. The capture loop sees it on
// its next round and ends in the ordinary way, so the files are still written.
extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// The driver reads these when it loads (the registry file) and when it opens
// the port (the device that stands for COMn).
void SetEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

// Ties the unloading to a scope, so every return from RunCapture after the load unloads the
// driver, and a failed load is not undone. A copy would unload it a second time, hence none is
// allowed.
class CLoadedDriver {
public:
    CLoadedDriver() : m_loaded(DriverLoad()) {}
    ~CLoadedDriver() {
        if (m_loaded) DriverUnload();
    }
    CLoadedDriver(const CLoadedDriver&) = delete;
    CLoadedDriver& operator=(const CLoadedDriver&) = delete;
    bool Loaded() const { return m_loaded; }

private:
    bool m_loaded;
};

// A file that tells the simulated pad to start, in a folder of our own
// (made fresh, so nobody else's file or link can stand in its place);
// removed again at the end.
class CStartSignal {
public:
    CStartSignal() {
        std::error_code ec;
        std::random_device random;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        for (int attempt = 0; attempt < 16 && m_dir.empty(); ++attempt) {
            auto dir = base / ("inkslab-capture-" + std::to_string(random()));
            // create_directory returns false for a folder that already exists, so only one made by
            // this call is kept. After 16 failed tries m_dir stays empty and Ready() is false.
            if (std::filesystem::create_directory(dir, ec)) m_dir = dir;
        }
    }
    ~CStartSignal() {
        // The form with an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    CStartSignal(const CStartSignal&) = delete;
    CStartSignal& operator=(const CStartSignal&) = delete;
    bool Ready() const { return !m_dir.empty(); }
    std::string Path() const { return (m_dir / "start").string(); }
    // The file is renamed into place, so it appears under its final name with its text already in
    // it.
    bool Give() const { return Ready() && WriteFileText(Path(), "open\n"); }

private:
    std::filesystem::path m_dir;
};

// The status line is finished first so that the message comes after it.
int Fail(CStatusLine& status, const std::string& message, int code = 1) {
    status.Finish();
    std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
    return code;
}

// The setup order matters: the registry variable before the driver loads, the load before the pad,
// which needs the driver's mode and key, and the port variable before the context opens. Locals go
// in reverse order on every return: the pad, its start folder, the driver, then the window.
int RunCapture(const CaptureOptions& o) {
    CStatusLine status(!o.quiet);
    // The driver never reports a port that does not open; say it here.
    std::error_code ec;
    if (!o.port.empty() && !std::filesystem::exists(o.port, ec)) {
        return Fail(status, "there is no device " + o.port);
    }
    if (!o.registry.empty()) SetEnvironment("INKSLAB_REGISTRY", o.registry);

    // The window outlives the driver: nothing the driver does can reach a
    // window that is gone.
    CCaptureWindow window;
    CLoadedDriver driver;
    if (!driver.Loaded()) return Fail(status, "the driver did not load");

    // Read only after the load, because the simulated pad and the port variable below must match
    // the settings the driver took.
    const int mode = g_DriverState.nProtocolMode;
    const int portNumber = g_DriverState.nPortNumber;
    // "COM0" names no device, mapped or not.
    if (portNumber < 1) {
        return Fail(status, "the settings name no usable port (port number " +
                                std::to_string(portNumber) + " in protocol mode " +
                                std::to_string(mode) + "; see inkslab config show)");
    }

    // Declared before the pad, so the folder with the start file is still there when the pad is
    // destroyed.
    CStartSignal startSignal;
    std::unique_ptr<CSimulatedPad> pad;
    std::string device = o.port;
    if (o.simulate) {
        if (!startSignal.Ready()) return Fail(status, "cannot make a temporary folder");
        SimulationOptions sim;
        sim.mode = mode;
        // The key comes from the driver's own decoder, so the pad and the driver work with the
        // same one.
        sim.keyHex = tools::KeyHex(LongDecoder().Key());
        sim.samplesFile = o.samplesFile;
        sim.shape = o.shape;
        // The driver opens the port after WTOpenA has returned and discards
        // what the line buffered while it opens; 400 ms of margin.
        sim.waitFile = startSignal.Path();
        // The wait grows with the mode's opening time: if PortOpenMs gave 600, the pad would get a
        // delay of 1000 ms.
        sim.delayMs = static_cast<long>(PortOpenMs(mode)) + 400;
        sim.holdMs = 300;
        std::string error;
        bool usage = false;
        pad = CSimulatedPad::Start(sim, &error, &usage);
        if (!pad) {
            // Bad simulation options found only by Start still end with the usage exit code; other
            // failures give 1.
            return Fail(status, "the simulated pad did not start: " + error,
                        usage ? kExitUsage : 1);
        }
        device = pad->DevicePath();
    }
    // For port 3 this sets INKSLAB_COM3. With neither --port nor --simulate device is empty, and a
    // variable the user has set stays in force.
    if (!device.empty()) SetEnvironment("INKSLAB_COM" + std::to_string(portNumber), device);

    // Start from the driver's default context, with our packet layout and
    // our own output rectangle.
    LOGCONTEXTA ctx{};
    if (WTInfoA(WTI_DEFCONTEXT, 0, &ctx) != sizeof ctx || ctx.lcInExtX <= ctx.lcInOrgX ||
        ctx.lcInExtY <= ctx.lcInOrgY) {
        return Fail(status, "the driver gives no usable default context");
    }
    const OutputRect rect = SetUpCaptureContext(&ctx, "inkslab capture", static_cast<LONG>(o.width));

    // Cleared before the handlers go in, so that a signal arriving right after is not wiped out.
    g_interrupted = 0;
    // From here on every return must call restoreSignals first, or the process keeps a handler
    // that only sets a flag and Ctrl-C no longer ends it.
    auto previousInt = std::signal(SIGINT, OnInterrupt);
    auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    auto restoreSignals = [&] {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
    };

    CStrokeRecorder recorder;
    // Taken before the open, so the time limit includes the time WTOpenA needs.
    const CaptureClock::time_point start = CaptureClock::now();
    HCTX hctx = WTOpenA(&window, &ctx, 1);
    if (hctx == nullptr) {
        restoreSignals();
        return Fail(status, "the driver did not open a context");
    }
    // Given only once the context is open, so the pad does not start sending before there is a
    // context to receive its samples.
    if (pad && !startSignal.Give()) {
        WTClose(hctx);
        restoreSignals();
        return Fail(status, "cannot write " + startSignal.Path());
    }

    // A limit the user gave counts for either kind of pad.
    const double limit = o.seconds ? *o.seconds : (pad ? 120.0 : 30.0);
    const CaptureClock::time_point end = start + std::chrono::duration_cast<CaptureClock::duration>(
                                              std::chrono::duration<double>(limit));
    // After the simulated pad's last byte the driver finishes the last sample
    // one read time-out later; its messages are then read here.
    constexpr auto kSettle = std::chrono::milliseconds(300);
    // Two clocks with different uses: lastMessage moves with each message and decides when the
    // simulated pad's data has settled, while lastPacket moves only with packets and measures the
    // pen's rest.
    CaptureClock::time_point lastMessage = start;
    CaptureClock::time_point lastPacket = start;
    CaptureClock::time_point nextStatus = start;
    // Stands unless another test overwrites it, which is why the test against end breaks without
    // setting a reason.
    std::string stopReason = "time limit";

    // Moves one packet from the driver's queue to the recorder. The message loop ignores the
    // result; the drain after it runs until this returns false.
    auto fetchPacket = [&]() {
        CapturePacket packet{};
        if (WTPacketsGet(hctx, 1, &packet) != 1) return false;
        recorder.AddPacket(packet);
        lastPacket = CaptureClock::now();
        status.NotePacket(lastPacket);
        return true;
    };

    // The stop tests run before each wait, and the first that holds names the reason: an interrupt
    // wins over a time limit reached in the same round.
    for (;;) {
        const CaptureClock::time_point now = CaptureClock::now();
        if (g_interrupted) {
            stopReason = "interrupt";
            break;
        }
        if (now >= end) break;
        // Only finished strokes count, so the last one is complete with its pen-up before the
        // capture stops.
        if (o.strokeLimit > 0 &&
            recorder.FinishedStrokes() >= static_cast<std::size_t>(o.strokeLimit)) {
            stopReason = "stroke count";
            break;
        }
        // Needs a finished stroke and a raised pen: someone who has not begun yet, or who rests
        // with the pen pressed down, is not cut off.
        if (o.idleSeconds > 0 && recorder.FinishedStrokes() > 0 && !recorder.PenDown() &&
            SecondsSince(lastPacket, now) >= o.idleSeconds) {
            stopReason = "pen at rest";
            break;
        }
        // Finished() alone is too early, as messages may still be on their way. Each one restarts
        // the 300 ms: if the last comes 200 ms after the pad finished, the loop stops at 500 ms.
        if (pad && pad->Finished() && now - lastMessage >= kSettle) {
            stopReason = "signature sent";
            break;
        }
        if (now >= nextStatus) {
            status.Show(start, now, recorder);
            // Counted from now and not from the missed time, so a delay is not followed by a burst
            // of updates.
            nextStatus = now + std::chrono::milliseconds(250);
        }
        // Waits for the nearest deadline, but for 50 ms at most, which bounds how late an
        // interrupt or the pad's end is noticed. With 20 ms left before end, the wait is 20 ms.
        auto wake = std::min({end, nextStatus, now + std::chrono::milliseconds(50)});
        if (auto m = window.Next(wake)) {
            lastMessage = CaptureClock::now();
            // One packet per WT_PACKET keeps packets and proximity changes in
            // the order the driver produced them.
            if (m->msg == WT_PACKET) {
                fetchPacket();
            } else if (m->msg == WT_PROXIMITY) {
                recorder.OnProximity(m->lParam);
            }
        }
    }
    // Packets still queued belong to the capture; WTClose discards them.
    if (stopReason != "stroke count") {
        while (fetchPacket()) {
        }
    }
    // Taken before the context closes, so the time that closing needs is not reported as capture
    // time.
    const CaptureClock::time_point stopped = CaptureClock::now();
    status.Show(start, stopped, recorder);
    // Closed only after the drain above, and before the pad is stopped, so the device does not
    // vanish under an open context.
    WTClose(hctx);
    restoreSignals();
    status.Finish();

    // A pad failure ends the command before anything is written, even when packets have arrived,
    // because the signature may be incomplete.
    const std::string padError = pad ? pad->Stop() : std::string();
    if (!padError.empty()) return Fail(status, "the simulated pad failed: " + padError);

    const auto& packets = recorder.Packets();
    // Includes a stroke still being drawn at the stop, so the SVG shows it although
    // FinishedStrokes() does not count it.
    const auto strokes = recorder.Strokes();
    if (packets.empty()) {
        return Fail(status,
                    "no packets in " + std::to_string(static_cast<int>(SecondsSince(start, stopped))) +
                        " s: " +
                        (ProtocolModeOf(mode).learnsKey ? "protocol mode 3 only learns the device key and gives no "
                                     "packets"
                                   : "check the port, its speed and the protocol mode "
                                     "(inkslab config show)"));
    }
    // Each file whole or not at all: a full disk leaves the previous ones.
    std::string writeError;
    // The second write is tried only if the first succeeds. A failing SVG leaves both old files; a
    // failing CSV leaves the new SVG beside the old CSV.
    if (!WriteWholeFile(o.svgPath, SignatureSvg(strokes, rect, recorder.MaxPressure()),
                        &writeError) ||
        !WriteWholeFile(o.csvPath, SignatureCsv(packets), &writeError)) {
        return Fail(status, writeError);
    }
    // Packet times are in milliseconds: from 1000 to 3500 is 2.50 s, and 501 packets in that span
    // print as 200 packets/s.
    const double seconds =
        packets.size() > 1 ? (packets.back().pkTime - packets.front().pkTime) / 1000.0 : 0.0;
    std::printf("%s: stopped on %s: %zu packets, %zu strokes, %.2f s of pen data", kName,
                stopReason.c_str(), packets.size(), strokes.size(), seconds);
    // One packet, or several with the same time, gives 0 seconds and no rate, which avoids
    // dividing by zero.
    if (seconds > 0) std::printf(", %.0f packets/s", packets.size() / seconds);
    std::printf("\n%s: wrote %s and %s\n", kName, o.svgPath.c_str(), o.csvPath.c_str());
    return 0;
}

int RunCaptureCommand(int argc, char** argv) {
    CaptureOptions options;
    int parsed = ParseOptions(argc, argv, &options);
    // The 1 for a printed help text is internal and becomes exit status 0; other non-zero values
    // are exit codes already.
    if (parsed == 1) return 0;
    if (parsed != 0) return parsed;
    return RunCapture(options);
}

// Constructing this object passes on the command's name, summary and function. RunCaptureCommand
// is local to this file, so this entry is how it is reached from outside.
const InkslabCommandRegistration kRegistration(
    {"capture", "capture a signature (pad, serial device or simulated pad) as SVG and CSV",
     RunCaptureCommand});

}  // namespace
