// inkslab detect: which COM port is the pad on, and in which protocol mode?
// Listens on COM1..COM9 as the driver opens them, read-only, at each line
// speed the protocol modes use, and judges what arrives with the driver's
// own decoders. With --write it stores the settings of the port it found.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/key.h"
#include "config/setting_defaults.h"
#include "core/protocol_modes.h"
#include "decoding/key_masks.h"
#include "entry/device_key.h"
#include "inkslab/command.h"
#include "inkslab/frame_census.h"
#include "inkslab/port_listener.h"
#include "inkslab/tool_registry.h"

namespace {

constexpr const char kName[] = "inkslab detect";
constexpr std::uint32_t kListenMs = 1000;  // at each speed

constexpr const char kUsage[] =
    "usage: inkslab detect [--port COMn] [--write] [--registry FILE]\n"
    "\n"
    "Finds the pad: opens each of COM1..COM9 that exists (on Linux the device that\n"
    "stands for COMn: $INKSLAB_COM<n>, else /dev/ttyS<n-1>) read-only, as the driver\n"
    "does, listens about a second at each line speed that the protocol modes use,\n"
    "and recognises short frames, plain long frames, long frames scrambled with the\n"
    "stored device key (PadSKey) and key frames by their structure and checksums.\n"
    "Nothing is sent to any port. One line per port: absent, busy (another program\n"
    "holds it), silent, no pad frames, or the protocol mode and speed it carries\n"
    "with the share of valid frames. The ports are listened to side by side.\n"
    "\n"
    "options:\n"
    "  --port COMn      listen on this port only\n"
    "  --write          store the settings for the port found (the protocol mode,\n"
    "                   and that mode's port name and speed); with pads on more\n"
    "                   than one port, name the one with --port\n"
    "  --registry FILE  (Linux) the registry file to read PadSKey from and write to\n"
    "                   instead of $INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/\n"
    "                   registry.reg, else ~/.config/inkslab/registry.reg\n"
    "  -h, --help       this text\n"
    "\n"
    "Exit status: 0 a pad was found (and its settings stored, with --write); 1 no\n"
    "pad found, or the settings could not be stored; 2 bad usage.\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "%s: %s (see inkslab detect --help)\n", kName, message.c_str());
    return kExitUsage;
}

std::uint32_t DefaultSpeedOf(int mode) {
    const SettingsFamily* family = ProtocolModeOf(mode).settings;
    for (const SettingDefault* d = SettingDefaults; family && d->name; ++d)
        if (std::string(d->name) == family->portSpeed) return static_cast<std::uint32_t>(d->intValue);
    return 0;
}

// The speeds that the protocol modes use, from the settings' defaults:
// each family's default port speed, once each.
std::vector<std::uint32_t> ModeSpeeds() {
    std::vector<std::uint32_t> speeds;
    for (int mode = 0; mode <= 3; ++mode) {
        if (!ProtocolModeOf(mode).settings) continue;
        const std::uint32_t speed = DefaultSpeedOf(mode);
        if (std::find(speeds.begin(), speeds.end(), speed) == speeds.end()) speeds.push_back(speed);
    }
    return speeds;
}

struct PortFinding {
    int number = 0;
    std::uint32_t speed = 0;
    LineVerdict verdict;
    LineCensus census;
};

// The speed at which the line makes most sense: the best share of valid
// frames; on a tie (a pseudo-terminal ignores the speed) the mode's own.
PortFinding Best(const PortListen& port, const BYTE key[kKeyLength]) {
    PortFinding best;
    best.number = port.number;
    bool have = false;
    for (const auto& heard : port.speeds) {
        LineCensus census = TakeCensus(heard.bytes, key);
        LineVerdict v = Judge(census);
        auto rank = [](const LineVerdict& x) {
            return x.what == LineVerdict::EWhat::Pad ? 3.0 + x.count.Fraction()
                   : x.what == LineVerdict::EWhat::LongFramesOtherKey ? 2.0
                   : x.what == LineVerdict::EWhat::Unrecognised       ? 1.0
                                                                      : 0.0;
        };
        const double r = rank(v), b = rank(best.verdict);
        const bool better = !have || r > b + 0.02 ||
                            (r >= b - 0.02 && v.what == LineVerdict::EWhat::Pad &&
                             heard.speed == DefaultSpeedOf(v.mode) &&
                             best.speed != DefaultSpeedOf(best.verdict.mode));
        if (better) {
            best.speed = heard.speed;
            best.verdict = v;
            best.census = census;
            have = true;
        }
    }
    return best;
}

std::string SpeedList(const std::vector<std::uint32_t>& speeds) {
    std::string out;
    for (std::size_t i = 0; i < speeds.size(); ++i)
        out += (i ? (i + 1 == speeds.size() ? " or " : ", ") : "") + std::to_string(speeds[i]);
    return out + " bit/s";
}

void PrintPort(const PortListen& port, const PortFinding& f,
               const std::vector<std::uint32_t>& speeds) {
    std::printf("COM%d: ", port.number);
    switch (port.state) {
        case PortListen::EState::Absent:
            std::printf("absent\n");
            return;
        case PortListen::EState::Busy:
            std::printf("busy: it exists but does not open (another program holds it, or it "
                        "is no serial port)\n");
            return;
        case PortListen::EState::Open:
            break;
    }
    const LineVerdict& v = f.verdict;
    switch (v.what) {
        case LineVerdict::EWhat::Silent:
            std::printf("silent at %s\n", SpeedList(speeds).c_str());
            return;
        case LineVerdict::EWhat::Unrecognised:
            std::printf("data but no pad frames (%zu bytes at %u bit/s; at best %.0f%% valid %s)\n",
                        f.census.bytes, static_cast<unsigned>(f.speed), 100 * v.count.Fraction(),
                        KindName(v.kind));
            return;
        case LineVerdict::EWhat::LongFramesOtherKey:
            std::printf("long frames at %u bit/s whose checksums fail, plain and with the stored "
                        "device key: a pad that scrambles with another key? (inkslab config "
                        "set-key)\n",
                        static_cast<unsigned>(f.speed));
            return;
        case LineVerdict::EWhat::Pad:
            break;
    }
    std::printf("protocol mode %d (%s) at %u bit/s: %.0f%% of %zu frames valid", v.mode,
                KindName(v.kind), static_cast<unsigned>(f.speed), 100 * v.count.Fraction(),
                v.count.frames);
    if (v.kind == EFrameKind::Key && f.census.keyConfirmed)
        std::printf("; the pad's key %s the stored device key",
                    f.census.keyMatchesStored ? "is" : "differs from");
    std::printf("\n");
}

// Stores what a driver load must read to serve the pad found.
int Write(CToolRegistry& store, const PortFinding& f) {
    const SettingsFamily* family = ProtocolModeOf(f.verdict.mode).settings;
    CKey key;
    const std::string port = "COM" + std::to_string(f.number);
    const std::string speed = std::to_string(f.speed);
    const std::string mode = std::to_string(f.verdict.mode);
    if (!family || !key.IsOpen() || !key.WriteText("protocolMode", mode.c_str()) ||
        !key.WriteText(family->portName, port.c_str()) ||
        !key.WriteText(family->portSpeed, speed.c_str())) {
        const std::string why = store.LastError();
        std::fprintf(stderr, "%s: cannot store the settings in %s%s%s\n", kName,
                     store.Where().c_str(), why.empty() ? "" : ": ", why.c_str());
        return 1;
    }
    std::printf("stored in %s: protocolMode=%s, %s=%s, %s=%s\n", store.Where().c_str(),
                mode.c_str(), family->portName, port.c_str(), family->portSpeed, speed.c_str());
    if (f.verdict.mode == 3)
        std::printf("protocol mode 3 only learns the device key and gives no packets\n");
    return 0;
}

int RunDetect(int argc, char** argv) {
    std::optional<std::string> registry;
    std::optional<int> only;
    bool write = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--write") {
            write = true;
        } else if (arg == "--registry" || arg == "--port") {
            if (i + 1 >= argc) return Usage(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--registry") {
                registry = value;
            } else if (value.size() == 4 && value.compare(0, 3, "COM") == 0 && value[3] >= '1' &&
                       value[3] <= '9') {
                only = value[3] - '0';
            } else {
                return Usage("--port needs a port from COM1 to COM9, not '" + value + "'");
            }
        } else {
            return Usage((arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") +
                         arg + "'");
        }
    }
    std::string error;
    auto store = InstallToolRegistry(registry, &error);
    if (!store) return Usage(error);

    // The key the driver would descramble with, read as it reads it.
    BYTE key[kKeyLength];
    LoadDeviceKey(key);

    std::vector<int> numbers;
    for (int n = 1; n <= 9; ++n)
        if (!only || *only == n) numbers.push_back(n);
    const std::vector<std::uint32_t> speeds = ModeSpeeds();
    const std::vector<PortListen> ports = ListenOnPorts(numbers, speeds, kListenMs);

    std::vector<PortFinding> pads;
    for (const PortListen& port : ports) {
        PortFinding f = Best(port, key);
        PrintPort(port, f, speeds);
        if (port.state == PortListen::EState::Open && f.verdict.what == LineVerdict::EWhat::Pad)
            pads.push_back(f);
    }
    std::fflush(stdout);
    if (pads.empty()) {
        std::fprintf(stderr, "%s: no pad found\n", kName);
        return 1;
    }
    if (!write) return 0;
    if (pads.size() > 1) {
        std::string list;
        for (const auto& p : pads) list += (list.empty() ? "COM" : ", COM") + std::to_string(p.number);
        std::fprintf(stderr, "%s: pads on %s: name the one to store with --port\n", kName,
                     list.c_str());
        return 1;
    }
    return Write(*store, pads.front());
}

const InkslabCommandRegistration s_detect(
    {"detect", "find the COM port and protocol mode of the pad (--write stores them)",
     RunDetect});

}  // namespace
