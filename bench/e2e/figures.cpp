/*
 * Reads Linux's per-thread accounting under /proc and reduces lists of timings to percentiles.
 * Process-wide sums list the task directory first and then read each thread, so a thread that ends
 * in between is left out instead of failing the whole sum. The lookups by Wine prefix and by open
 * file walk /proc in the same way, and a directory that cannot be opened counts as an empty one.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

ThreadCounters ReadThread(long pid, long tid) {
    ThreadCounters c;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
    std::ifstream sched(dir + "/schedstat");
    if (!(sched >> c.cpuNs)) return c;
    std::ifstream status(dir + "/status");
    std::string line;
    bool v = false, n = false;
    while (std::getline(status, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "voluntary_ctxt_switches:") v = static_cast<bool>(in >> c.voluntary);
        if (key == "nonvoluntary_ctxt_switches:") n = static_cast<bool>(in >> c.nonvoluntary);
    }
    // A thread that ends between the two files leaves this false although cpuNs is already set, so
    // check valid before using any field.
    c.valid = v && n;
    return c;
}

std::vector<long> ThreadsOf(long pid) {
    std::vector<long> tids;
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        tids.push_back(std::strtol(e.path().filename().c_str(), nullptr, 10));
    std::sort(tids.begin(), tids.end());
    return tids;
}

// Needs only schedstat, so unlike ReadProcess it also counts a thread whose switch counters cannot
// be read.
std::uint64_t ProcessCpuNs(long pid) {
    std::uint64_t sum = 0;
    for (long tid : ThreadsOf(pid)) {
        std::ifstream sched("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                            "/schedstat");
        std::uint64_t ns = 0;
        if (sched >> ns) sum += ns;
    }
    return sum;
}

ThreadCounters ReadProcess(long pid) {
    ThreadCounters sum;
    for (long tid : ThreadsOf(pid)) {
        const ThreadCounters t = ReadThread(pid, tid);
        if (!t.valid) continue;  // a thread that ended meanwhile
        sum.valid = true;
        sum.cpuNs += t.cpuNs;
        sum.voluntary += t.voluntary;
        sum.nonvoluntary += t.nonvoluntary;
    }
    return sum;
}

long FindWineProcess(const std::string& prefix, const std::string& comm) {
    const std::string want = "WINEPREFIX=" + std::filesystem::absolute(prefix).string();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        // Only the all-digit entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(e.path() / "comm");
        std::string c;
        if (!std::getline(file, c) || c.rfind(comm, 0) != 0) continue;
        std::ifstream env(e.path() / "environ");
        std::string var;
        // Entries in environ end in a zero byte, not a newline. The prefix is compared as text,
        // with or without one trailing slash.
        while (std::getline(env, var, '\0'))
            if (var == want || var == want + "/") return std::strtol(name.c_str(), nullptr, 10);
    }
    return 0;
}

long FindWineserver(const std::string& prefix) { return FindWineProcess(prefix, "wineserver"); }

bool HoldsFile(long pid, const std::string& path) {
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        // A descriptor closed since the listing fails here without throwing, and the search goes
        // on.
        std::error_code rc;
        if (std::filesystem::read_symlink(e.path(), rc).string() == path) return true;
    }
    return false;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // For 10 values, p = 50 gives rank 5, the fifth smallest, and p = 95 gives ceil(9.5) = 10, the
    // largest. p = 0 gives rank 0, which is raised to 1.
    std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100.0 * values.size()));
    if (rank < 1) rank = 1;
    return values[std::min(rank, values.size()) - 1];
}
