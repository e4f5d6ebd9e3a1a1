// Commands of the Linux tool that have no Windows form: they are listed, and
// say why, rather than being unknown.
#include <cstdio>

#include "inkslab/command.h"

namespace {

int RunSimulate(int, const char* const*) {
    std::fprintf(stderr,
                 "inkslab simulate: not available on Windows: the simulated pad runs on a "
                 "pseudo-terminal, which only the Linux tool has\n");
    return kExitUsage;
}

const InkslabCommandRegistration kSimulate({"simulate",
                                            "(Linux only) run a simulated pad on a pseudo-terminal",
                                            RunSimulate});

}  // namespace
