/*
 * Supplies the clock, the thread counts and the child process that the tests need, with the Win32
 * types kept inside. A parent calls RunSelf, which passes an event's name through the environment;
 * the child reads it with ReadyEventName, calls SignalReady and leaves while the parent times its
 * end. The thread waits poll ThreadsOfThisProcess against NowMs.
 */
#include "process_host.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace unloadhost {

// Counts over counts per second, times 1000: 25,000,000 counts at 10 MHz are 2500 ms. Only
// differences between two calls mean anything.
double NowMs() {
    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(freq.QuadPart);
}

void SleepMs(std::uint32_t ms) { Sleep(ms); }

namespace {

// The system's thread table. Taken while other processes start and end (a
// loaded machine's parallel tests) the snapshot now and then fails; it is
// taken again, and only one that keeps failing counts as unreadable.
HANDLE ThreadSnapshot() {
    // With 10 ms between tries, gives up after about half a second.
    constexpr int kTries = 50;
    for (int i = 0; i < kTries; ++i) {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snap != INVALID_HANDLE_VALUE) return snap;
        Sleep(10);
    }
    std::fprintf(stderr, "the thread table cannot be read: error %lu\n", GetLastError());
    return INVALID_HANDLE_VALUE;
}

}  // namespace

int ThreadsOfThisProcess() {
    HANDLE snap = ThreadSnapshot();
    if (snap == INVALID_HANDLE_VALUE) return -1;
    int n = 0;
    THREADENTRY32 e;
    // Thread32First fails unless the size is set beforehand.
    e.dwSize = sizeof e;
    // The snapshot covers the whole system whatever process id is passed, so the owner is checked
    // here.
    for (BOOL ok = Thread32First(snap, &e); ok; ok = Thread32Next(snap, &e))
        if (e.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    CloseHandle(snap);
    return n;
}

bool ThreadsBackTo(int baseline, std::uint32_t timeoutMs) {
    const double start = NowMs();
    while (ThreadsOfThisProcess() > baseline && NowMs() - start < timeoutMs) SleepMs(5);
    return ThreadsOfThisProcess() <= baseline;
}

int SettledThreads(std::uint32_t timeoutMs) {
    const double start = NowMs();
    int last = ThreadsOfThisProcess();
    for (;;) {
        SleepMs(100);
        const int now = ThreadsOfThisProcess();
        // Settled means two equal counts 100 ms apart. At the time-out the latest count is
        // returned, settled or not.
        if (now == last || NowMs() - start >= timeoutMs) return now;
        last = now;
    }
}

ChildRun RunSelf(const std::string& arguments, const char* readyVariable, std::uint32_t timeoutMs) {
    ChildRun run;
    char self[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) return run;
    // The process id keeps parallel test programs from sharing an event.
    const std::string eventName = "inkslab-unload-" + std::to_string(GetCurrentProcessId());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    if (!ready) return run;

    std::string command = std::string("\"") + self + "\" " + arguments;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // The child inherits this environment, so the variable is set before the start and removed
    // after it, lest the parent pass for a child itself.
    SetEnvironmentVariableA(readyVariable, eventName.c_str());
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    run.started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &si, &pi) != 0;
    SetEnvironmentVariableA(readyVariable, nullptr);
    if (!run.started) {
        CloseHandle(ready);
        return run;
    }

    HANDLE waits[2] = {ready, pi.hProcess};
    // Waiting on the process too ends the wait early if the child dies without signalling. When
    // both are set, the lower index wins, so ready still holds.
    run.ready = WaitForMultipleObjects(2, waits, FALSE, timeoutMs) == WAIT_OBJECT_0;
    const double start = NowMs();
    run.ended = WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0;
    run.exitMs = NowMs() - start;
    if (run.ended) {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        run.exitCode = code;
    } else {
        // A child that hangs is killed, not left running; exitCode then stays 0 and ended false.
        TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(ready);
    return run;
}

std::string ReadyEventName(const char* readyVariable) {
    char name[256] = {};
    const DWORD n = GetEnvironmentVariableA(readyVariable, name, sizeof name);
    // A value too long for the buffer returns the size needed, and is treated as absent.
    return n > 0 && n < sizeof name ? std::string(name, n) : std::string();
}

bool SignalReady(const std::string& eventName) {
    HANDLE e = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName.c_str());
    if (!e) return false;
    const bool ok = SetEvent(e) != 0;
    CloseHandle(e);
    return ok;
}

void ExitProcessNow(std::uint32_t code) { ExitProcess(code); }

}  // namespace unloadhost
