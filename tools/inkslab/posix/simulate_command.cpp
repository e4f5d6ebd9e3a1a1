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

constexpr const char kDescription[] =
    "Runs a simulated inkSlab pad on a new pseudo-terminal for other programs\n"
    "(inkslab capture --port, a Wintab application under Wine, a serial\n"
    "terminal). Prints the pseudo-terminal's path on the first line of standard\n"
    "output and how to point the driver at it on standard error, streams the\n"
    "strokes at the pad's rate, and ends when everything has been sent (after\n"
    "the hold time), on Ctrl-C or when it is told to terminate (SIGTERM).";

// Each option is bound to the address of a field of sim, and parsing happens later, so sim must
// outlive the parse. A field whose option is absent keeps its default, and the code after the
// parse reads those defaults: an empty keyHex, for one, means that the configured key is to be
// used.
void DeclarePadAndDrawing(tools::CCommandLine& line, SimulationOptions* sim) {
    line.Group("The pad (by default as the settings describe it, see 'inkslab config show'):");
    line.Whole("--mode", &sim->mode, 0, 255, "N",
               "protocol mode: 0 scrambled long frames, 1 plain long\n"
               "frames, 2 short frames, 3 key frames, any other value\n"
               "short frames (default: the configured protocolMode)");
    line.Text("--key", &sim->keyHex, "HEX",  // padsim checks the digits
              "the unmasked device key, 10 hex digits, for modes 0 and 3\n"
              "(default: the configured PadSKey, unmasked; zeros without)");
    line.Group("What it draws (the built-in signature by default):");
    line.Text("--samples", &sim->samplesFile, "FILE",
              "the samples of a CSV file, 'x,y,pressure' per line in\n"
              "device units (-2047..2048; pressure 0 lifts the pen)");
    line.Text("--shape", &sim->shape, "NAME", "a generated shape: line, square, circle or zigzag");
    line.Whole("--repeat", &sim->repeat, 1, 100000, "N", "send the strokes N times (default 1)");
}

void DeclareLine(tools::CCommandLine& line, SimulationOptions* sim,
                 std::optional<std::string>* registry) {
    line.Group("Pacing and the line:");
    // The smallest accepted rate is 1, so a 0 left in the field means that no rate was given. The
    // check against --fast depends on that.
    line.Whole("--rate", &sim->rate, 1, 100000, "HZ",
               "frames per second (default: the pad's rate, 400; 100 in\n"
               "protocol mode 2)");
    line.Flag("--fast", &sim->fast, "as fast as the line speed allows instead");
    line.Text("--symlink", &sim->symlink, "PATH",
              "also make PATH a symbolic link to the pseudo-terminal\n"
              "(an existing symbolic link there is replaced; removed at\n"
              "the end)");
    line.Text("--wait-file", &sim->waitFile, "PATH", "start streaming only once PATH exists ...");
    line.Whole("--delay", &sim->delayMs, 0, 3600000, "MS",
               "... and MS milliseconds after that (default 0). A driver\n"
               "discards what the line buffered when it opens the port.");
    // The field starts at -1, outside the range accepted here, so an explicit --hold 0 stays
    // distinct from no --hold at all, which leaves the time to padsim.
    line.Whole("--hold", &sim->holdMs, 0, 3600000, "MS",
               "keep the pseudo-terminal open MS milliseconds after the\n"
               "last frame (default 2000)");
    line.Group("Settings:");
    line.Text("--registry", registry, "FILE",
              "read the settings from this registry file instead of\n"
              "$INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/registry.reg,\n"
              "else ~/.config/inkslab/registry.reg");
}

// -1 when the line is good, else the exit status.
int ParseSimulation(int argc, const char* const* argv, SimulationOptions* sim, bool* modeGiven,
                    std::optional<std::string>* registry) {
    tools::CCommandLine line(kName, "inkslab simulate [OPTIONS]", kDescription);
    DeclarePadAndDrawing(line, sim);
    DeclareLine(line, sim, registry);
    line.Footer(
        "Exit status: 0 everything sent or ended by Ctrl-C; 1 the simulator failed;\n"
        "2 bad usage.");
    // A status of 0 or more ends the command here; only a negative one lets it go on. The checks
    // on pairs of options follow, because they need the fields filled in.
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    *modeGiven = line.Given("--mode");
    if (!sim->samplesFile.empty() && !sim->shape.empty())
        return line.Usage("--samples and --shape exclude each other");
    if (sim->fast && sim->rate > 0) return line.Usage("--fast and --rate exclude each other");
    return -1;
}

// The configured pad: protocol mode and device key, as a library load
// reads them.
bool ReadConfiguredPad(int* mode, std::string* keyHex, int* portNumber) {
    // The settings are there to read only between the load and the unload, so everything wanted is
    // copied to the outputs in between. When the load fails, none of the outputs is written.
    if (!DriverLoad()) return false;
    *mode = CurrentSettings().nProtocolMode;
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    *keyHex = tools::KeyHex(deviceKey);
    *portNumber = CurrentSettings().nPortNumber;
    DriverUnload();
    return true;
}

// The signal handler reads this, hence the volatile sig_atomic_t. 0 means that there is no child
// to signal: before the start has succeeded and again after padsim has been collected.
volatile std::sig_atomic_t g_padPid = 0;

// Ctrl-C reaches padsim by itself; a termination request is passed on, so
// that padsim never outlives us.
extern "C" void EndPad(int) {
    // The test matters because kill gives 0 and negative numbers another meaning: 0 would signal
    // this program's whole process group. kill itself may be called from a signal handler.
    if (g_padPid > 0) ::kill(static_cast<pid_t>(g_padPid), SIGTERM);
}

int RunSimulate(int argc, const char* const* argv) {
    SimulationOptions sim;
    bool modeGiven = false;
    std::optional<std::string> registry;
    if (const int rc = ParseSimulation(argc, argv, &sim, &modeGiven, &registry); rc >= 0) return rc;

    // The driver reads the settings through it; no name, the usual file.
    std::string storeError;
    // This has to come before ReadConfiguredPad, whose driver load takes the settings from the
    // store, and the store is held until the command returns. A store that cannot be set up counts
    // as bad usage, not as a simulator failure.
    auto store = InstallToolRegistry(registry, &storeError);
    if (!store) return tools::UsageError(kName, storeError);
    int configuredMode = 0;
    int portNumber = 0;
    std::string configuredKey;
    if (!ReadConfiguredPad(&configuredMode, &configuredKey, &portNumber)) {
        std::fprintf(stderr, "%s: the driver did not load, so the settings are unknown\n", kName);
        return 1;
    }
    // The flag is needed because 0 is both a real mode and the field's default. With a configured
    // mode of 2, --mode 0 stays 0, while no --mode gives 2. For the key, an empty string is enough
    // to show that none was given.
    if (!modeGiven) sim.mode = configuredMode;
    if (sim.keyHex.empty()) sim.keyHex = configuredKey;

    // Either signal ends padsim's stream; then wait for it to end.
    auto previousInt = std::signal(SIGINT, EndPad);
    // Both handlers are in place before the child starts, so that a signal arriving during the
    // start does not end this process by its default action and leave padsim running.
    auto previousTerm = std::signal(SIGTERM, EndPad);
    // Runs on the failed start as well as after the wait. The process id is cleared first: once
    // padsim has been collected the system may give its number to another process, and a late
    // signal must not be sent there.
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
        // A refusal of the options by padsim gives the usage status, any other failed start gives
        // 1.
        return usage ? kExitUsage : 1;
    }
    // From here on EndPad has a target, so SIGINT and SIGTERM are passed on to padsim.
    g_padPid = static_cast<std::sig_atomic_t>(pad->Pid());
    std::printf("%s\n", pad->DevicePath().c_str());
    // Output to a pipe is buffered in full, so without the flush a program waiting for the path
    // would not see it until the stream had ended.
    std::fflush(stdout);
    // Without a configured port the hint falls back to COM1 and says that the settings must still
    // name it. With port 3 it reads COM3 and INKSLAB_COM3; with 0 it reads COM1 and INKSLAB_COM1
    // followed by the extra clause.
    const int port = portNumber >= 1 ? portNumber : 1;
    std::fprintf(stderr,
                 "%s: protocol mode %d pad on %s; the driver reads it as COM%d with "
                 "INKSLAB_COM%d=%s%s (Ctrl-C ends)\n",
                 kName, sim.mode, pad->DevicePath().c_str(), port, port, pad->DevicePath().c_str(),
                 portNumber >= 1 ? "" : " once the settings name that port");
    // Blocks until padsim has ended, so the handlers have to stay installed until it returns. An
    // end by Ctrl-C leaves the error empty and gives status 0.
    error = pad->Wait();
    restore();
    if (!error.empty()) {
        std::fprintf(stderr, "%s: the simulated pad failed: %s\n", kName, error.c_str());
        return 1;
    }
    return 0;
}

// Hands RunSimulate over as a function pointer while the program's static objects are set up;
// nothing else in this file refers to it.
const InkslabCommandRegistration kRegistration(
    {"simulate", "run a simulated pad on a pseudo-terminal for other programs", RunSimulate});

}  // namespace
