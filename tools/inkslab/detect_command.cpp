// inkslab detect: which serial port is the pad on, and in which protocol
// mode? Listens on the system's ports as the driver opens them (the port
// list and the detection are tools/common's, shared with the settings
// window). With --write it stores the settings of the port it found.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/pad_detection.h"
#include "common/pad_service_report.h"
#include "common/system_ports.h"
#include "config/key.h"
#include "config/port_setting.h"
#include "core/protocol_modes.h"
#include "inkslab/command.h"
#include "inkslab/tool_registry.h"

namespace {

// Collects the ports to try, leaves out the one the session's pad service is reading, and has
// DetectPads listen to the rest. Each finding arrives through a callback that prints its line at
// once and keeps the ports that carry a pad. The service's port gets its line at its place in the
// list. With --write and exactly one pad, Write gives the port a COM number if it has none and
// stores mode, port name and speed through CKey. The registry store is installed first, since the
// stored device key and the port map are read from it.
constexpr const char kName[] = "inkslab detect";

constexpr const char kDescription[] =
    "Finds the pad: opens each serial port the system has read-only, as the driver\n"
    "does, listens about a second at each line speed that the protocol modes use,\n"
    "and recognises short frames, plain long frames, long frames scrambled with the\n"
    "stored device key (PadSKey) and key frames by their structure and checksums.\n"
    "Nothing is sent to any port. One line per port: absent, busy (another program\n"
    "holds it), silent, no pad frames, or the protocol mode and speed it carries\n"
    "with the share of valid frames. The ports are listened to side by side.\n"
    "First it says whether this session's pad service runs (its process, the\n"
    "applications and contexts it serves, the port it reads); the port it reads is\n"
    "not listened to, its line says so.\n"
    "\n"
    "The ports: on Windows every port the system lists (COM1..COM256). On Linux\n"
    "each COMn the driver can open (the device in $INKSLAB_COM<n>, else the one\n"
    "stored for COMn in the settings' port map, else /dev/ttyS<n-1>), then each USB\n"
    "serial adapter under its /dev/serial/by-id name, then /dev/ttyUSB* and\n"
    "/dev/ttyACM* devices that no such name reaches. After them, COM1..COM32 that\n"
    "the list lacks but that open (a port made by hand, such as a link in Wine's\n"
    "dosdevices folder, is in no list).";

int CannotStore(CToolRegistry& store, const std::string& what) {
    // An empty what means the failure came from the registry, so the store's last error gives the
    // reason; a failed NumberPort passes its own text. With neither, the line ends after the
    // place.
    const std::string why = what.empty() ? store.LastError() : what;
    std::fprintf(stderr, "%s: cannot store the settings in %s%s%s\n", kName, store.Where().c_str(),
                 why.empty() ? "" : ": ", why.c_str());
    return 1;
}

// Stores what a driver load must read to serve the pad found.
int Write(CToolRegistry& store, const PortFinding& f) {
    const SettingsFamily* family = ProtocolModeOf(f.mode).settings;
    // A copy, because NumberPort may give it a COM number, and f is const.
    SystemPort port = f.port;
    std::string error;
    if (!family) return CannotStore(store, "");
    // Taken before NumberPort, which fills in the number; afterwards there would be no telling
    // that the port map has a new entry to report.
    const bool numbered = port.number != 0;
    if (!NumberPort(&port, &error)) return CannotStore(store, error);
    CKey key;
    const std::string name = "COM" + std::to_string(port.number);
    const std::string speed = std::to_string(f.speed);
    const std::string mode = std::to_string(f.mode);
    // The chain stops at the first step that fails, so the reason read by CannotStore belongs to
    // that step.
    if (!key.IsOpen() || !key.WriteText("protocolMode", mode.c_str()) ||
        !key.WriteText(family->portName, name.c_str()) ||
        !key.WriteText(family->portSpeed, speed.c_str()))
        return CannotStore(store, "");
    if (!numbered)
        std::printf("%s is %s in the port map: %s\n", port.name.c_str(), name.c_str(),
                    port.device.c_str());
    std::printf("stored in %s: protocolMode=%s, %s=%s, %s=%s\n", store.Where().c_str(),
                mode.c_str(), family->portName, name.c_str(), family->portSpeed, speed.c_str());
    if (f.mode == 3)
        std::printf("protocol mode 3 only learns the device key and gives no packets\n");
    return 0;
}

// Listens on the ports (and, searching all, on the unlisted ones that
// open) and prints a line for each; the port the session's pad service
// reads is not opened (under Wine a second open would take bytes from the
// service): the service says what it holds.
std::vector<PortFinding> HearPorts(const std::vector<SystemPort>& ports, bool searchAll) {
    const PadServiceState service = AskPadService();
    std::fputs(DescribePadService(service).c_str(), stdout);
    const int held = PortReadByService(service);
    std::vector<SystemPort> listened;
    std::optional<SystemPort> heldPort;
    for (const SystemPort& p : ports) {
        if (held != 0 && p.number == held)
            heldPort = p;
        else
            listened.push_back(p);
    }
    // In the list's order: COMn by number, then the unnumbered ones.
    auto printHeld = [&](const SystemPort* next) {
        if (!heldPort || (next && next->number != 0 && next->number < held)) return;
        std::printf("%s\n", ServicePortLine(service, heldPort->name).c_str());
        heldPort.reset();
    };
    auto print = [&](const PortFinding& f) {
        printHeld(&f.port);
        if (f.state == PortFinding::EState::Busy && f.port.number != 0 &&
            f.port.number == PortOfService(service))
            std::printf("%s\n", ServicePortLine(service, f.port.name).c_str());
        else
            std::printf("%s\n", f.line.c_str());
        std::fflush(stdout);
    };
    // Beyond the system's list, COM1..COM32 where they open: a port made by
    // hand is in no list.
    std::vector<PortFinding> findings = DetectPads(listened, print, UnlistedPorts{searchAll, held});
    printHeld(nullptr);
    if (findings.empty() && ports.empty())
        std::fprintf(stderr,
                     "%s: this system lists no serial port, and none of COM1 to COM%d opens\n",
                     kName, kUnlistedPortsUpTo);
    else if (std::none_of(findings.begin(), findings.end(),
                          [](const PortFinding& f) { return f.state == PortFinding::EState::Pad; }))
        std::fprintf(stderr,
                     held != 0 ? "%s: no pad found on the other ports (the pad service "
                                 "reads COM%d)\n"
                               : "%s: no pad found\n",
                     kName, held);
    return findings;
}

int RunDetect(int argc, const char* const* argv) {
    std::optional<std::string> registry;
    std::optional<std::string> only;
    bool write = false;
    tools::CCommandLine line(kName, "inkslab detect [--port PORT] [--write] [--registry FILE]",
                             kDescription, 19);
    line.Text("--port", &only, "PORT",
              "listen on this port only: COM1..COM256, or on Linux a\n"
              "by-id name, a device name such as ttyUSB0, or a device path");
    line.Flag("--write", &write,
              "store the settings for the port found (the protocol mode,\n"
              "and that mode's port name and speed); with pads on more\n"
              "than one port, name the one with --port. On Linux a device\n"
              "that no COMn names yet (a USB adapter) is given the lowest\n"
              "free COM number, stored in the port map\n"
              "(HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab\\Ports, value\n"
              "COMn = the device path), and the port name is that COMn");
    line.Text("--registry", &registry, "FILE",
              "(Linux) the registry file to read PadSKey from and write to\n"
              "instead of $INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/\n"
              "registry.reg, else ~/.config/inkslab/registry.reg");
    line.Footer(
        "Exit status: 0 a pad was found (and its settings stored, with --write); 1 no\n"
        "pad found, or the settings could not be stored; 2 bad usage.");
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    std::string error;
    auto store = InstallToolRegistry(registry, &error);
    if (!store) return line.Usage(error);

    std::vector<SystemPort> ports;
    if (only) {
        const std::optional<SystemPort> named = NamedPort(*only);
        if (!named)
            return line.Usage("--port needs a port (COM1 to COM256) or a serial device, not '" +
                              *only + "'");
        ports.push_back(*named);
    } else {
        ports = ListSystemPorts();
    }
    std::vector<PortFinding> pads = HearPorts(ports, !only);
    // The settings' own port, when its name names none: the driver opens
    // nothing until it is mended.
    if (const std::string problem = PortSettingProblem(ReadPortSetting()); !problem.empty())
        std::fprintf(stderr, "%s: note: the settings' %s (--write stores the port found)\n", kName,
                     problem.c_str());
    std::erase_if(pads, [](const PortFinding& f) { return f.state != PortFinding::EState::Pad; });
    if (pads.empty()) return 1;
    if (!write) return 0;
    if (pads.size() > 1) {
        std::string list;
        for (const auto& p : pads) list += (list.empty() ? "" : ", ") + p.port.name;
        std::fprintf(stderr, "%s: pads on %s: name the one to store with --port\n", kName,
                     list.c_str());
        return 1;
    }
    return Write(*store, pads.front());
}

const InkslabCommandRegistration s_detect(
    {"detect", "find the serial port and protocol mode of the pad (--write stores them)",
     RunDetect});

}  // namespace
