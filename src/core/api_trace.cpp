#include "core/api_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/api_names.h"
#include "core/driver.h"
#include "platform/platform.h"

std::atomic<bool> g_bTraceOn{false};

namespace {

constexpr std::uint64_t kDefaultLimit = std::uint64_t{4} * 1024 * 1024;

std::atomic<ApiTraceObserver> g_observer{nullptr};
std::atomic<std::uint64_t> g_formatted{0};
std::atomic<std::uint64_t> g_limit{kDefaultLimit};

// Made by OpenTrace and destroyed by CloseTrace, both at load and unload,
// when no other thread traces; it guards the file and its name.
platform::Lock g_lock = nullptr;
platform::LogFile g_file GUARDED_BY(g_lock) = nullptr;
std::string g_path GUARDED_BY(g_lock);

// The file has no room for the next line: it becomes <file>.1 and a new one
// is begun. Another process that shares the log may have begun one already;
// then that one is taken while it has room.
void BeginNewFile(std::size_t next) REQUIRES(g_lock) {
    platform::CloseLogFile(g_file);
    g_file = platform::OpenLogFile(g_path.c_str());
    if (g_file != nullptr && platform::LogFileSize(g_file) + next <= g_limit.load()) return;
    platform::CloseLogFile(g_file);
    (void)platform::RenameReplacing(g_path.c_str(), (g_path + ".1").c_str());
    g_file = platform::OpenLogFile(g_path.c_str());
}

void Append(const char* text, std::size_t length) {
    const platform::LocalTime t = platform::NowLocalTime();
    char line[1200];
    int head = std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d.%03d [%u:%u] ",
                             t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
                             static_cast<unsigned>(platform::CurrentProcessId()),
                             static_cast<unsigned>(platform::CurrentThreadId()));
    if (head < 0) return;
    std::size_t n = static_cast<std::size_t>(head);
    // One byte stays free for the line end: a 36-byte head leaves 1200 - 36 - 1 = 1163 bytes for
    // the text.
    const std::size_t room = sizeof line - n - 1;
    if (length > room) length = room;
    std::memcpy(line + n, text, length);
    n += length;
    line[n++] = '\n';
    platform::LockGuard guard(g_lock);
    if (g_file == nullptr) return;
    // n already counts the line end; a line that brings the file exactly to the limit still goes
    // into the current one.
    if (platform::LogFileSize(g_file) + n > g_limit.load()) BeginNewFile(n);
    // BeginNewFile leaves g_file null when the reopening fails, so it is tested again.
    if (g_file != nullptr)
        (void)platform::AppendLogFile(g_file, line, static_cast<std::uint32_t>(n));
}

}  // namespace

void ApiTrace(const char* name) {
    // The process's first call has the driver record its program (never
    // the load, under the loader's lock).
    if (CDriver* driver = LoadedDriver()) driver->NoteCall();
    if (ApiTraceObserver obs = g_observer.load(std::memory_order_relaxed)) obs(name);
    if (TraceOn()) TraceLine("%s", name);
}

void SetApiTraceObserver(ApiTraceObserver observer) { g_observer.store(observer); }

void TraceLine(const char* format, ...) {
    if (!TraceOn()) return;
    g_formatted.fetch_add(1, std::memory_order_relaxed);
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the whole text needs: 1500 means the buffer holds only the
    // first 1023 characters.
    std::size_t length =
        static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1;
    // One line each: the decoders' texts end in " \n".
    while (length > 0 &&
           (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
    Append(text, length);
}

// The buffers are filled only while the log is on.
CTraceCall::CTraceCall(EApi api, const char* format, ...)
    : m_on(TraceOn()), m_name(NamesOf(api).own) {
    ApiTrace(NamesOf(api).traced);
    if (!m_on) return;
    m_result[0] = '\0';
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_args, sizeof m_args, format, args);
    va_end(args);
}

CTraceCall::~CTraceCall() {
    if (!m_on) return;
    if (m_result[0])
        TraceLine("%s(%s) = %s", m_name, m_args, m_result);
    else
        TraceLine("%s(%s)", m_name, m_args);
}

void CTraceCall::NoteResult(const void* value) {
    std::snprintf(m_result, sizeof m_result, "%p", value);
}

void CTraceCall::NoteResult(long long value) {
    std::snprintf(m_result, sizeof m_result, "%lld", value);
}

bool OpenTrace(const char* path) {
    CloseTrace();
    if (path == nullptr || *path == '\0') return false;
    platform::LogFile file = platform::OpenLogFile(path);
    if (file == nullptr) return false;
    g_lock = platform::CreateLock();
    if (g_lock == nullptr) {
        platform::CloseLogFile(file);
        return false;
    }
    {
        platform::LockGuard guard(g_lock);
        g_path = path;
        g_file = file;
    }
    g_bTraceOn.store(true);
    return true;
}

void CloseTrace() {
    g_bTraceOn.store(false);
    if (g_lock != nullptr) {
        {
            platform::LockGuard guard(g_lock);
            platform::CloseLogFile(g_file);
            g_file = nullptr;
            g_path.clear();
            g_path.shrink_to_fit();
        }
        platform::DestroyLock(g_lock);
        g_lock = nullptr;
    }
}

void SetTraceLimit(std::uint64_t bytes) { g_limit.store(bytes ? bytes : kDefaultLimit); }

std::uint64_t TraceLinesFormatted() { return g_formatted.load(); }
