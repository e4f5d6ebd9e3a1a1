// inkslab-pad: the pad service. One process per user session owns the pad
// and hands each stroke, whole, to one context of the applications that use
// the driver. The DLLs start it when they need the pad; it ends a few
// seconds after its last client.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/command_line.h"
#include "common/mouse_mode_report.h"
#include "common/pad_service_report.h"
#include "core/protocol_modes.h"
#include "inkslab_version.h"
#include "pad-service/pad_acquisition.h"
#include "pad-service/pad_server.h"
#include "pad-service/pen_beyond_setup.h"
#include "pad-service/scripted_source.h"
#include "pad-service/stroke_router.h"

namespace {

// Also the answer of --query when no service runs.
constexpr int kExitFailed = 1;

struct Options {
    PadServerSettings settings;
    std::string scriptPath;
    bool query = false;
    bool version = false;
};

// -1 when the line is good, else the exit status.
int ParseOptions(int argc, const char* const* argv, Options* o) {
    tools::CCommandLine line("inkslab-pad", "inkslab-pad [OPTIONS]",
                             "The inkSlab pad service: one process per user session reads the "
                             "pad and\n"
                             "routes each stroke to one context of the applications that use "
                             "the\n"
                             "driver. The driver starts it; it ends a few seconds after its last "
                             "client.",
                             21);
    line.Text("--address", &o->settings.address, "A",
              "listen at A (default: this session's address)");
    line.Whole("--idle-exit-ms", &o->settings.idleExitMs, 0, 3600000, "N",
               "end N ms after the last client has gone (default 3000)");
    line.Whole("--linger-ms", &o->settings.hub.lingerMs, 0, 3600000, "N",
               "keep reading N ms after the last context is disabled\n"
               "(default 2000)");
    line.Text("--script", &o->scriptPath, "FILE",
              "play the steps of FILE instead of reading the pad");
    line.Flag("--query", &o->query,
              "say whether a service runs at the address, and what it\n"
              "holds, then end (status 0: one runs, 1: none)");
    line.Flag("--version", &o->version, "print the version");
    return line.Parse(argc, argv);
}

// An empty file counts as read and gives empty text; false means only that the file could not be
// opened.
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
    Options options;
    if (const int rc = ParseOptions(argc, argv, &options); rc >= 0) return rc;
    if (options.version) {
        std::printf("inkslab-pad %s\n", INKSLAB_VERSION_TEXT);
        return 0;
    }
    PadServerSettings& settings = options.settings;
    const std::string& scriptPath = options.scriptPath;
    if (settings.address.empty()) {
        char address[platform::kAddressChars];
        if (!platform::PadServiceAddress(address, sizeof address)) {
            std::fputs("inkslab-pad: no private place for this session's address\n", stderr);
            return kExitFailed;
        }
        settings.address = address;
    }
    if (options.query) return Query(settings.address);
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
        CPadAcquisition* reading = acquisition.get();
        settings.hub.portNumber = reading->Settings().nPortNumber;
        // The reading follows the stored settings at every enable and when
        // the settings window says it stored new ones.
        settings.hub.port = [reading] { return reading->Port(); };
        settings.hub.followSettings = [reading] { reading->FollowStoredSettings(); };
        source = reading;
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
            return tools::kExitUsage;
        }
        scripted = std::make_unique<CScriptedSource>(std::move(steps));
        source = scripted.get();
    }
    // Input areas are in the pad's lines, which the protocol mode the
    // reading goes by now gives.
    const CPadAcquisition* reading = acquisition.get();
    HubRouter router = [reading](const std::vector<HubCandidate>& candidates, const CLine& penDown,
                                 std::uint32_t foreground) {
        const PadGeometry& pad =
            ProtocolModeOf(reading ? reading->Settings().nProtocolMode : 0).geometry;
        return RouteStroke(candidates, penDown, foreground, pad.nXLines, pad.nYLines);
    };
    CPadServer server(*source, std::move(router), &platform::ForegroundProcessId, settings);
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
