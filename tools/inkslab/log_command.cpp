// inkslab log: prints the driver's diagnostic log, the file that the
// TraceFile setting (or INKSLAB_TRACE) names; --follow keeps printing what
// the driver appends, across the change to a new file at 4 MB.
#include <cstdio>
#include <optional>
#include <string>

#include "config/load_settings.h"
#include "inkslab/command.h"
#include "inkslab/tool_registry.h"
#include "platform/platform.h"

namespace {

constexpr const char kName[] = "inkslab log";
constexpr std::uint32_t kFollowEveryMs = 200;

constexpr const char kDescription[] =
    "Prints the driver's diagnostic log: one line per event (each API call with\n"
    "its arguments and result, the port opened, failed with the system's reason,\n"
    "lost and back, damaged frames with the decoder's text, context changes, the\n"
    "points), each with its time in milliseconds and [process:thread]. The log is\n"
    "off unless the TraceFile setting names a file (inkslab config set TraceFile\n"
    "PATH) or the environment variable INKSLAB_TRACE does (it wins); the driver\n"
    "reads it when it loads and appends to it. At 4 MB the file becomes FILE.1\n"
    "and a new one begins.";

// Prints the file from *offset to its end; false when it does not open.
// *size gets the file's size.
bool PrintFrom(const std::string& path, long* offset, long* size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fseek(f, 0, SEEK_END);
    *size = std::ftell(f);
    if (*offset > *size) {
        std::fclose(f);
        return true;  // not this file's bytes: the caller looks
    }
    std::fseek(f, *offset, SEEK_SET);
    char buffer[8192];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        std::fwrite(buffer, 1, n, stdout);
        *offset += static_cast<long>(n);
    }
    std::fclose(f);
    std::fflush(stdout);
    return true;
}

// The file's first bytes: a new file begins with another line (each line
// begins with its time to the millisecond and its process).
std::string Head(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    char buffer[64];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    return std::string(buffer, n);
}

bool SameStart(const std::string& a, const std::string& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    return a.compare(0, n, b, 0, n) == 0 && (n > 0 || a.empty());
}

int RunLog(int argc, const char* const* argv) {
    std::optional<std::string> registry;
    bool follow = false;
    tools::CCommandLine line(kName, "inkslab log [--follow] [--registry FILE]", kDescription, 19);
    line.Flag("-f,--follow", &follow, "keep printing what the driver appends (Ctrl-C ends)");
    line.Text("--registry", &registry, "FILE",
              "(Linux) the registry file to read TraceFile from instead of\n"
              "$INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/\n"
              "registry.reg, else ~/.config/inkslab/registry.reg");
    line.Footer("Exit status: 0 printed; 1 no log is set, or it cannot be read; 2 bad usage.");
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    std::string error;
    auto store = InstallToolRegistry(registry, &error);
    if (!store) return line.Usage(error);
    const std::string path = TraceFileSetting();
    if (path.empty()) {
        std::fprintf(stderr,
                     "%s: the diagnostic log is off: set TraceFile to a file (inkslab config "
                     "set TraceFile PATH) and load the driver again\n",
                     kName);
        return 1;
    }
    long offset = 0;
    long size = 0;
    std::string head = Head(path);
    const bool there = PrintFrom(path, &offset, &size);
    if (!there && !follow) {
        std::fprintf(stderr, "%s: there is no log %s yet (the driver begins it when it loads)\n",
                     kName, path.c_str());
        return 1;
    }
    while (follow) {  // NOLINT(bugprone-infinite-loop): follows until the user stops it
        platform::Clock().Sleep(kFollowEveryMs);
        const std::string now = Head(path);
        if (now.empty()) continue;  // between the rename and the new file
        if (!SameStart(now, head) || now.size() < head.size()) {
            // A new file was begun: the rest of the old one, then the new one.
            long ignored = 0;
            if (offset > 0) (void)PrintFrom(path + ".1", &offset, &ignored);
            offset = 0;
        }
        head = now;
        (void)PrintFrom(path, &offset, &size);
    }
    return 0;
}

const InkslabCommandRegistration s_log(
    {"log", "print the driver's diagnostic log (TraceFile; --follow keeps printing)", RunLog});

}  // namespace
