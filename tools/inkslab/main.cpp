// inkslab: the command line of the driver, on Linux and on Windows.
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"
#include "inkslab_version.h"

namespace {
#if defined(_WIN32)
constexpr const char kBuild[] = "Windows build: the driver is wintab32.dll";
#else
constexpr const char kBuild[] = "native build";
#endif

// The list is a function-local static, built on the first call. Registrations run from static
// initializers in other files, whose order relative to this one isn't fixed, so a plain global
// might not exist yet.
std::vector<InkslabCommand>& Commands() {
    static std::vector<InkslabCommand> commands;
    return commands;
}

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "usage: inkslab COMMAND [OPTIONS]\n\n"
                 "The inkSlab signature pad driver's tools (%s).\n\ncommands:\n",
                 kBuild);
    for (const auto& c : Commands()) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n'inkslab COMMAND --help' describes a command's options;"
                 " 'inkslab --version' prints the version.\n");
}
}  // namespace

// Stores a copy. Help lists the commands in registration order, which across files isn't
// specified.
InkslabCommandRegistration::InkslabCommandRegistration(const InkslabCommand& cmd) {
    Commands().push_back(cmd);
}

int main(int argc, char** argv) {
    // A bare call is a usage error, so the help goes to stderr, unlike the help asked for below.
    if (argc < 2) {
        PrintHelp(stderr);
        return kExitUsage;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        PrintHelp(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("inkslab %s\n", INKSLAB_VERSION_TEXT);
        return 0;
    }
    // Shifts the arguments by one, so the command finds its own name in argv[0]. With duplicate
    // names the first registered wins.
    for (const auto& c : Commands())
        if (!std::strcmp(c.name, argv[1])) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "inkslab: unknown command '%s' (see inkslab --help)\n", argv[1]);
    return kExitUsage;
}
