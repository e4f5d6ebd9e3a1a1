// The Win32 services of the unload, misuse, load and smoke tests in plain
// types, so that the test code that speaks Wintab never meets <windows.h>.
#pragma once

#include <cstdint>
#include <string>

namespace unloadhost {

double NowMs();  // high-resolution counter, in milliseconds
void SleepMs(std::uint32_t ms);
int ThreadsOfThisProcess();  // -1 when the thread table cannot be read
// Ended workers leave the process a little after the driver sees them end:
// waits until no more threads than `baseline` are left, or `timeoutMs` has
// passed. True when no more are left (one that was leaving as the baseline
// was taken may have gone since).
bool ThreadsBackTo(int baseline, std::uint32_t timeoutMs);
// The thread count once it has held still for a moment (or `timeoutMs`
// passed): a baseline that no thread still on its way out is counted in.
int SettledThreads(std::uint32_t timeoutMs);

// This program started again as a child with `arguments`, given the name of
// an event in the environment variable `readyVariable`. The child signals
// it when it is about to leave; the time from then until the process has
// ended is measured.
struct ChildRun {
    bool started = false;
    bool ready = false;  // signalled before the child ended
    bool ended = false;  // within the time-out
    double exitMs = 0;   // from the signal to the end of the process
    std::uint32_t exitCode = 0;
};
ChildRun RunSelf(const std::string& arguments, const char* readyVariable, std::uint32_t timeoutMs);

// In the child: the event's name, empty when not run as a child.
std::string ReadyEventName(const char* readyVariable);
bool SignalReady(const std::string& eventName);
[[noreturn]] void ExitProcessNow(std::uint32_t code);

}  // namespace unloadhost
