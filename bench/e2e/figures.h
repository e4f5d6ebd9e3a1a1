// Figures taken from outside a thread: its CPU time and its context
// switches, as Linux counts them for any thread of any process (a Wine
// thread is a Linux thread), and order statistics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ThreadCounters {
    bool valid = false;
    std::uint64_t cpuNs = 0;         // /proc/.../schedstat, first field
    std::uint64_t voluntary = 0;     // /proc/.../status voluntary_ctxt_switches
    std::uint64_t nonvoluntary = 0;  // nonvoluntary_ctxt_switches
    std::uint64_t Switches() const { return voluntary + nonvoluntary; }
};

ThreadCounters ReadThread(long pid, long tid);
// The thread ids of a process.
std::vector<long> ThreadsOf(long pid);

// CPU time of every thread of a process (schedstat), 0 when it is gone.
std::uint64_t ProcessCpuNs(long pid);
// The counters of every thread of a process, summed (threads that ended
// before the reading are not in it).
ThreadCounters ReadProcess(long pid);
// The wineserver of a Wine prefix, or 0.
long FindWineserver(const std::string& prefix);
// A process of a Wine prefix whose name (comm: a program's file name, at most
// 15 characters) starts with comm, or 0.
long FindWineProcess(const std::string& prefix, const std::string& comm);
// Whether the process has the file open (a descriptor linked to path).
bool HoldsFile(long pid, const std::string& path);

// p in 0..100, nearest rank; 0 for an empty list.
double Percentile(std::vector<double> values, double p);
