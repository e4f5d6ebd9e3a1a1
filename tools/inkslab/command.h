// Subcommands of the inkslab command line. Each lives in a file of its own
// and registers itself; main() only dispatches.
#pragma once

#include <charconv>
#include <cstdio>
#include <string>

struct InkslabCommand {
    const char* name;
    const char* summary;                // one line for `inkslab --help`
    int (*run)(int argc, char** argv);  // argv[0] is the subcommand's name
};

// Registers a subcommand at start-up (use in a namespace-scope static).
struct InkslabCommandRegistration {
    explicit InkslabCommandRegistration(const InkslabCommand& cmd);
};

// Exit code for bad input or usage: one clear line on standard error first.
constexpr int kExitUsage = 2;

// That line, for the command named e.g. "inkslab detect", and the exit code.
inline int UsageError(const char* command, const std::string& message) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", command, message.c_str(), command);
    return kExitUsage;
}

// What an argument that no option takes is: "unknown option '--x'" or
// "unexpected argument 'x'".
inline std::string NotAnOption(const std::string& arg) {
    return (arg.rfind('-', 0) == 0 ? "unknown option '" : "unexpected argument '") + arg + "'";
}

// An option's whole number: the entire text is decimal digits with an
// optional minus sign, within [low, high].
inline bool ParseWhole(const std::string& text, long low, long high, long* out) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}
