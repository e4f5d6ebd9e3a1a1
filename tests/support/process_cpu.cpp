/*
 * Reads the processor time of the whole process, kernel and user together, in milliseconds, from
 * GetProcessTimes on Windows and std::clock() elsewhere.
 */
#include "support/process_cpu.h"

#if defined(_WIN32)
#include <windows.h>

double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    // A failed query gives -1, below any real reading.
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1.0;
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;  // 100 ns units
}
#else
#include <ctime>

double ProcessCpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
#endif
