// Subcommands of the inkslab command line. Each lives in a file of its own
// and registers itself; main() only dispatches. Each parses its own line
// with tools::CCommandLine (common/command_line.h).
#pragma once

#include "common/command_line.h"

struct InkslabCommand {
    const char* name;
    const char* summary;                            // one line for `inkslab --help`
    int (*run)(int argc, const char* const* argv);  // argv[0] is the subcommand's name
};

// Registers a subcommand at start-up (use in a namespace-scope static).
struct InkslabCommandRegistration {
    explicit InkslabCommandRegistration(const InkslabCommand& cmd);
};

// Exit code for bad input or usage: one clear line on standard error first.
constexpr int kExitUsage = tools::kExitUsage;
