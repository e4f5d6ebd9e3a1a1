// inkslab-pad: the pad service. One process per user session owns the pad
// and hands each stroke, whole, to one context of the applications that use
// the driver. The DLLs start it when they need the pad; it ends a few
// seconds after its last client.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/mouse_mode_report.h"
#include "common/pad_service_report.h"
#include "config/load_settings.h"
#include "core/protocol_modes.h"
#include "inkslab_version.h"
#include "pad-service/pad_acquisition.h"
#include "pad-service/pad_server.h"
#include "pad-service/pen_beyond_setup.h"
#include "pad-service/scripted_source.h"
#include "pad-service/settings_watch.h"
#include "pad-service/stroke_router.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;

const char kHelp[] =
    "usage: inkslab-pad [OPTIONS]\n"
    "\n"
    "The inkSlab pad service: one process per user session reads the pad and\n"
    "routes each stroke to one context of the applications that use the\n"
    "driver. The driver starts it; it ends a few seconds after its last client.\n"
    "\n"
    "  --address A        listen at A (default: this session's address)\n"
    "  --idle-exit-ms N   end N ms after the last client has gone (default 3000)\n"
    "  --linger-ms N      keep reading N ms after the last context is disabled\n"
    "                     (default 2000)\n"
    "  --script FILE      play the steps of FILE instead of reading the pad\n"
    "  --query            say whether a service runs at the address, and what it\n"
    "                     holds, then end (status 0: one runs, 1: none)\n"
    "  --version, --help\n";

bool ParseMs(const char* text, std::uint32_t* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-' || v > 3600000ul) return false;
    *out = static_cast<std::uint32_t>(v);
    return true;
}

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// What a running service says about itself.
int Query(const std::string& address) {
    const PadServiceState state = AskPadService(address);
    std::fputs(DescribePadService(state).c_str(), stdout);
    std::fputs(DescribeServiceMouseMode(state).c_str(), stdout);
    return state.runs ? 0 : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    PadServerSettings settings;
    std::string scriptPath;
    bool query = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("inkslab-pad %s\n", INKSLAB_VERSION_TEXT);
            return 0;
        } else if (arg == "--address" && hasValue) {
            settings.address = argv[++i];
        } else if ((arg == "--idle-exit-ms" || arg == "--linger-ms") && hasValue &&
                   ParseMs(argv[i + 1], arg == "--idle-exit-ms" ? &settings.idleExitMs
                                                                : &settings.hub.lingerMs)) {
            ++i;
        } else if (arg == "--script" && hasValue) {
            scriptPath = argv[++i];
        } else if (arg == "--query") {
            query = true;
        } else {
            std::fprintf(stderr, "inkslab-pad: bad argument: %s\n%s", arg.c_str(), kHelp);
            return kExitUsage;
        }
    }
    if (settings.address.empty()) {
        char address[platform::kAddressChars];
        if (!platform::PadServiceAddress(address, sizeof address)) {
            std::fputs("inkslab-pad: no private place for this session's address\n", stderr);
            return kExitFailed;
        }
        settings.address = address;
    }
    if (query) return Query(settings.address);
    settings.hub.serviceProcessId = platform::CurrentProcessId();
    // The pad as the settings describe it, or a script in its place.
    std::unique_ptr<CPadAcquisition> acquisition;
    std::unique_ptr<CScriptedSource> scripted;
    IPointSource* source = nullptr;
    if (scriptPath.empty()) {
        acquisition = std::make_unique<CPadAcquisition>();
        if (!acquisition->Ready()) {
            std::fputs("inkslab-pad: the reader's events cannot be made\n", stderr);
            return kExitFailed;
        }
        settings.hub.portNumber = acquisition->Settings().nPortNumber;
        source = &acquisition->Source();
    } else {
        std::string text;
        std::string error;
        std::vector<ScriptStep> steps;
        if (!ReadText(scriptPath, &text)) {
            std::fprintf(stderr, "inkslab-pad: cannot read %s\n", scriptPath.c_str());
            return kExitFailed;
        }
        if (!ParseScript(text, &steps, &error)) {
            std::fprintf(stderr, "inkslab-pad: %s: %s\n", scriptPath.c_str(), error.c_str());
            return kExitUsage;
        }
        scripted = std::make_unique<CScriptedSource>(std::move(steps));
        source = scripted.get();
    }
    // Input areas are in the pad's lines, which the protocol mode gives.
    const PadGeometry& pad =
        ProtocolModeOf(acquisition ? acquisition->Settings().nProtocolMode : 0).geometry;
    const LONG xLines = pad.nXLines;
    const LONG yLines = pad.nYLines;
    HubRouter router = [xLines, yLines](const std::vector<HubCandidate>& candidates,
                                        const CLine& penDown, std::uint32_t foreground) {
        return RouteStroke(candidates, penDown, foreground, xLines, yLines);
    };
    // A reading started after the settings were changed ends this service
    // instead: its clients start one that reads them.
    CPadServer* running = nullptr;
    std::unique_ptr<CSettingsWatchedSource> watched;
    if (acquisition) {
        watched = std::make_unique<CSettingsWatchedSource>(
            *source, acquisition->Settings(),
            [] {
                DriverState now;
                LoadSettings(&now);
                return now;
            },
            [&running] {
                std::fputs(
                    "inkslab-pad: the pad's settings changed; ending, so that the next "
                    "service reads them\n",
                    stderr);
                if (running != nullptr) running->RequestEnd();
            });
        source = watched.get();
    }
    CPadServer server(*source, std::move(router), &platform::ForegroundProcessId, settings);
    running = &server;
    switch (server.Open()) {
        case EServerOpen::kOpen: break;
        case EServerOpen::kAnotherRuns:
            // Two clients may start the service at once: the second one
            // finds the first and leaves quietly.
            std::fprintf(stderr, "inkslab-pad: another service serves %s\n",
                         settings.address.c_str());
            return 0;
        case EServerOpen::kFailed:
            std::fprintf(stderr, "inkslab-pad: cannot listen at %s\n", settings.address.c_str());
            return kExitFailed;
    }
    const std::unique_ptr<CPenBeyond> beyond =
        StartPenBeyond(acquisition ? acquisition->Settings().nProtocolMode : 0, server.Hub());
    server.Serve();
    return 0;
}
