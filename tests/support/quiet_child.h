// Starts a program as a child process with its standard output thrown
// away (tests that run padsim beside the driver). Linux only.
#pragma once

#if !defined(_WIN32)
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The child's id; argv[0] is the program's path.
inline pid_t StartQuietChild(std::vector<std::string> argv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    return pid;
}
#endif
