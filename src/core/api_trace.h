// The driver's diagnostic log: one sink for the trace hook every entry point
// calls first, the calls' arguments and results, port events, the decoders'
// diagnostics and the point trace. Off unless a log file is opened (the
// TraceFile setting, or INKSLAB_TRACE); while off nothing is formatted:
// callers test TraceOn() before they build a line's arguments.
//
// Each line: "2026-12-25 14:03:07.125 [pid:tid] text". At 4 MB the file is
// renamed to <file>.1 (replacing the one before) and a new one begun.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/api_names.h"

// The trace hook, with a short name of the entry point's own (kApiNames).
// Entry points reach it through their CTraceCall.
void ApiTrace(const char* name);

// Tests may watch the names (null to stop watching); called whether or not
// a log is open.
using ApiTraceObserver = void (*)(const char* name);
void SetApiTraceObserver(ApiTraceObserver observer);

extern std::atomic<bool> g_bTraceOn;
// Whether lines go anywhere: one relaxed load.
inline bool TraceOn() { return g_bTraceOn.load(std::memory_order_relaxed); }

// Formats and appends one line (a trailing line end in the text is dropped);
// nothing when the log is off.
void TraceLine(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// An entry point's trace, its first step: the trace hook with the short
// name (and through it the program's first call and the tests' observer),
// then the call's own line, written when the call returns:
// "WTOpenA(hWnd 0x1f04, ...) = 0x5a30". The arguments are formatted only
// while the log is on; Returns passes the result through and notes it.
//     CTraceCall call(EApi::WTOpenA, "hWnd %p, fEnable %d", hWnd, fEnable);
//     ...
//     return call.Returns(handle);
class CTraceCall {
public:
    CTraceCall(EApi api, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    ~CTraceCall();
    CTraceCall(const CTraceCall&) = delete;
    CTraceCall& operator=(const CTraceCall&) = delete;

    template <typename T>
    T Returns(T value) {
        if (m_on) NoteResult(value);
        return value;
    }

private:
    void NoteResult(const void* value);
    void NoteResult(long long value);
    void NoteResult(std::nullptr_t) { NoteResult(static_cast<const void*>(nullptr)); }
    template <typename T>
    void NoteResult(T* value) {
        NoteResult(static_cast<const void*>(value));
    }
    template <typename T>
    void NoteResult(T value) {
        NoteResult(static_cast<long long>(value));
    }

    bool m_on;
    const char* m_name;
    char m_args[240];
    char m_result[32];
};

// Opens the log on this file (appending); true when it is on. An empty or
// null path, or a file that does not open, leaves it off. Called at load.
bool OpenTrace(const char* path);
// Closes the log; off afterwards. Called at unload.
void CloseTrace();

// The log's size limit before a new file is begun, in bytes (tests lower it;
// 0 restores 4 MB).
void SetTraceLimit(std::uint64_t bytes);
// How many lines have been formatted since load: tests show that nothing is
// formatted while the log is off.
std::uint64_t TraceLinesFormatted();
