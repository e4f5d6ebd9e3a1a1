// inkslab simulate: a simulated pad for other programs. It runs padsim on a
// new pseudo-terminal in the protocol mode and with the device key of the
// settings (unless told otherwise), prints the pseudo-terminal's path, and
// streams until padsim has sent everything or Ctrl-C ends it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/key_hex.h"
#include "config/device_key.h"
#include "core/driver.h"
#include "entry/module.h"
#include "inkslab/command.h"
#include "inkslab/posix/simulated_pad.h"
#include "inkslab/tool_registry.h"

namespace {

constexpr const char kName[] = "inkslab simulate";

constexpr const char kUsage[] =
    "usage: inkslab simulate [OPTIONS]\n"
    "\n"
    "Runs a simulated inkSlab pad on a new pseudo-terminal for other programs\n"
    "(inkslab capture --port, a Wintab application under Wine, a serial\n"
    "terminal). Prints the pseudo-terminal's path on the first line of standard\n"
    "output and how to point the driver at it on standard error, streams the\n"
    "strokes at the pad's rate, and ends when everything has been sent (after\n"
    "the hold time), on Ctrl-C or when it is told to terminate (SIGTERM).\n"
    "\n"
    "The pad (by default as the settings describe it, see 'inkslab config show'):\n"
    "  --mode N          protocol mode: 0 scrambled long frames, 1 plain long\n"
    "                    frames, 2 short frames, 3 key frames, any other value\n"
    "                    short frames (default: the configured protocolMode)\n"
    "  --key HEX         the unmasked device key, 10 hex digits, for modes 0 and 3\n"
    "                    (default: the configured PadSKey, unmasked; zeros without)\n"
    "\n"
    "What it draws (the built-in signature by default):\n"
    "  --samples FILE    the samples of a CSV file, 'x,y,pressure' per line in\n"
    "                    device units (-2047..2048; pressure 0 lifts the pen)\n"
    "  --shape NAME      a generated shape: line, square, circle or zigzag\n"
    "  --repeat N        send the strokes N times (default 1)\n"
    "\n"
    "Pacing and the line:\n"
    "  --rate HZ         frames per second (default: the pad's rate, 400; 100 in\n"
    "                    protocol mode 2)\n"
    "  --fast            as fast as the line speed allows instead\n"
    "  --symlink PATH    also make PATH a symbolic link to the pseudo-terminal\n"
    "                    (an existing symbolic link there is replaced; removed at\n"
    "                    the end)\n"
    "  --wait-file PATH  start streaming only once PATH exists ...\n"
    "  --delay MS        ... and MS milliseconds after that (default 0). A driver\n"
    "                    discards what the line buffered when it opens the port.\n"
    "  --hold MS         keep the pseudo-terminal open MS milliseconds after the\n"
    "                    last frame (default 2000)\n"
    "\n"
    "  --registry FILE   read the settings from this registry file instead of\n"
    "                    $INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/registry.reg,\n"
    "                    else ~/.config/inkslab/registry.reg\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 everything sent or ended by Ctrl-C; 1 the simulator failed;\n"
    "2 bad usage.\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "%s: %s (see inkslab simulate --help)\n", kName, message.c_str());
    return kExitUsage;
}

// The configured pad: protocol mode and device key, as a library load
// reads them.
bool ReadConfiguredPad(int* mode, std::string* keyHex, int* portNumber) {
    if (!DriverLoad()) return false;
    *mode = CurrentSettings().nProtocolMode;
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    *keyHex = tools::KeyHex(deviceKey);
    *portNumber = CurrentSettings().nPortNumber;
    DriverUnload();
    return true;
}

volatile std::sig_atomic_t g_padPid = 0;

// Ctrl-C reaches padsim by itself; a termination request is passed on, so
// that padsim never outlives us.
extern "C" void EndPad(int) {
    if (g_padPid > 0) ::kill(static_cast<pid_t>(g_padPid), SIGTERM);
}

int RunSimulate(int argc, char** argv) {
    SimulationOptions sim;
    bool modeGiven = false;
    std::string registry;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--fast") {
            sim.fast = true;
            continue;
        }
        static const char* const kWithValue[] = {"--mode",   "--key",  "--samples", "--shape",
                                                 "--repeat", "--rate", "--symlink", "--wait-file",
                                                 "--delay",  "--hold", "--registry"};
        bool known = false;
        for (const char* name : kWithValue) known = known || arg == name;
        if (!known) {
            return Usage(arg.rfind('-', 0) == 0 ? "unknown option '" + arg + "'"
                                                : "unexpected argument '" + arg + "'");
        }
        if (i + 1 >= argc || argv[i + 1][0] == '\0') return Usage(arg + " needs a value");
        std::string value = argv[++i];
        long n = 0;
        if (arg == "--mode") {
            if (!ParseWhole(value, 0, 255, &n)) {
                return Usage("--mode needs a protocol mode from 0 to 255, not '" + value + "'");
            }
            sim.mode = static_cast<int>(n);
            modeGiven = true;
        } else if (arg == "--key") {
            sim.keyHex = value;  // padsim checks the digits
        } else if (arg == "--samples") {
            sim.samplesFile = value;
        } else if (arg == "--shape") {
            sim.shape = value;
        } else if (arg == "--repeat") {
            if (!ParseWhole(value, 1, 100000, &n)) {
                return Usage("--repeat needs a whole number from 1 to 100000, not '" + value + "'");
            }
            sim.repeat = static_cast<int>(n);
        } else if (arg == "--rate") {
            if (!ParseWhole(value, 1, 100000, &n)) {
                return Usage("--rate needs frames per second from 1 to 100000, not '" + value +
                             "'");
            }
            sim.rate = n;
        } else if (arg == "--symlink") {
            sim.symlink = value;
        } else if (arg == "--wait-file") {
            sim.waitFile = value;
        } else if (arg == "--delay" || arg == "--hold") {
            if (!ParseWhole(value, 0, 3600000, &n)) {
                // NOLINTNEXTLINE(performance-inefficient-string-concatenation): an error, once
                return Usage(arg + " needs milliseconds from 0 to 3600000, not '" + value + "'");
            }
            (arg == "--delay" ? sim.delayMs : sim.holdMs) = n;
        } else if (arg == "--registry") {
            registry = value;
        }
    }
    if (!sim.samplesFile.empty() && !sim.shape.empty()) {
        return Usage("--samples and --shape exclude each other");
    }
    if (sim.fast && sim.rate > 0) return Usage("--fast and --rate exclude each other");

    // The driver reads the settings through it; no name, the usual file.
    std::string storeError;
    auto store = InstallToolRegistry(
        registry.empty() ? std::nullopt : std::optional<std::string>(registry), &storeError);
    if (!store) return Usage(storeError);
    int configuredMode = 0;
    int portNumber = 0;
    std::string configuredKey;
    if (!ReadConfiguredPad(&configuredMode, &configuredKey, &portNumber)) {
        std::fprintf(stderr, "%s: the driver did not load, so the settings are unknown\n", kName);
        return 1;
    }
    if (!modeGiven) sim.mode = configuredMode;
    if (sim.keyHex.empty()) sim.keyHex = configuredKey;

    // Either signal ends padsim's stream; then wait for it to end.
    auto previousInt = std::signal(SIGINT, EndPad);
    auto previousTerm = std::signal(SIGTERM, EndPad);
    auto restore = [&] {
        g_padPid = 0;
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
    };
    std::string error;
    bool usage = false;
    auto pad = CSimulatedPad::Start(sim, &error, &usage);
    if (!pad) {
        restore();
        std::fprintf(stderr, "%s: the simulated pad did not start: %s\n", kName, error.c_str());
        return usage ? kExitUsage : 1;
    }
    g_padPid = static_cast<std::sig_atomic_t>(pad->Pid());
    std::printf("%s\n", pad->DevicePath().c_str());
    std::fflush(stdout);
    const int port = portNumber >= 1 ? portNumber : 1;
    std::fprintf(stderr,
                 "%s: protocol mode %d pad on %s; the driver reads it as COM%d with "
                 "INKSLAB_COM%d=%s%s (Ctrl-C ends)\n",
                 kName, sim.mode, pad->DevicePath().c_str(), port, port, pad->DevicePath().c_str(),
                 portNumber >= 1 ? "" : " once the settings name that port");
    error = pad->Wait();
    restore();
    if (!error.empty()) {
        std::fprintf(stderr, "%s: the simulated pad failed: %s\n", kName, error.c_str());
        return 1;
    }
    return 0;
}

const InkslabCommandRegistration kRegistration(
    {"simulate", "run a simulated pad on a pseudo-terminal for other programs", RunSimulate});

}  // namespace
