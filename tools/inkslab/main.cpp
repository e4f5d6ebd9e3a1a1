// inkslab: the command line of the driver, on Linux and on Windows.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "common/command_line.h"
#include "inkslab_version.h"

namespace {
#if defined(_WIN32)
// Collects the tool's commands and runs the one named on the command line. Registration objects
// fill the list behind Commands() before main starts; main offers those names to the parser, and
// Run gives the chosen command its own argument vector.
constexpr const char kBuild[] = "Windows build: the driver is wintab32.dll";
#else
constexpr const char kBuild[] = "native build";
#endif

// The static inside the function is built on first use, so registrations from other source files
// work in whatever order they are initialized.
std::vector<InkslabCommand>& Commands() {
    static std::vector<InkslabCommand> commands;
    return commands;
}

// The command's own line: its name, then the words after it.
int Run(const InkslabCommand& command, const std::vector<std::string>& rest) {
    std::vector<const char*> argv{command.name};
    for (const std::string& word : rest) argv.push_back(word.c_str());
    // The closing null is not counted: "info --app x" makes four pointers and an argc of 3.
    argv.push_back(nullptr);
    return command.run(static_cast<int>(argv.size() - 1), argv.data());
}
}  // namespace

InkslabCommandRegistration::InkslabCommandRegistration(const InkslabCommand& cmd) {
    Commands().push_back(cmd);
}

int main(int argc, char** argv) {
    tools::CCommandLine line(
        "inkslab", "inkslab COMMAND [OPTIONS]",
        std::string("The inkSlab signature pad driver's tools (") + kBuild + ").", 13);
    bool version = false;
    line.Flag("--version", &version, "print the version");
    for (const auto& c : Commands()) line.Passthrough(c.name, c.summary);
    line.Passthrough("help", "");  // as --help
    line.Footer(
        "'inkslab COMMAND --help' describes a command's options;"
        " 'inkslab --version' prints the version.");
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    const std::string chosen = line.Chosen();
    if (chosen == "help") {
        std::fputs(line.Help().c_str(), stdout);
        return 0;
    }
    if (version) {
        std::printf("inkslab %s\n", INKSLAB_VERSION_TEXT);
        return 0;
    }
    for (const auto& c : Commands())
        if (chosen == c.name) return Run(c, line.Rest());
    // No command: what there is to choose from.
    std::fputs(line.Help().c_str(), stderr);
    // A bare "inkslab" ends here, with the help on stderr and a failing exit code.
    return kExitUsage;
}
