// The diagnostic log's file, process and time services on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform {

// Keeps a log file open behind a heap object that owns its descriptor, from the open until the
// close frees both. Append, size and close accept the null handle a failed open gives. The error
// text comes from the calling thread's errno, so it must be asked for before another call changes
// that.
struct LogFileObject {
    int fd;
};

LogFile OpenLogFile(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return nullptr;
    return new LogFileObject{fd};
}

bool AppendLogFile(LogFile f, const char* text, std::uint32_t size) {
    if (f == nullptr) return false;
    // O_APPEND: each write lands whole at the end, whoever else appends.
    ssize_t n;
    do {
        n = ::write(f->fd, text, size);
    } while (n < 0 && errno == EINTR);
    // A short write also gives false; its bytes stay in the file and the rest is not retried.
    return n == static_cast<ssize_t>(size);
}

// 0 can mean an empty file, a null handle or a failed fstat.
std::uint64_t LogFileSize(LogFile f) {
    struct stat st {};
    if (f == nullptr || ::fstat(f->fd, &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

void CloseLogFile(LogFile f) {
    if (f == nullptr) return;
    ::close(f->fd);
    delete f;
}

// An open handle follows the renamed file, not the name, so later appends go to the file now at
// "to".
bool RenameReplacing(const char* from, const char* to) { return ::rename(from, to) == 0; }

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

LocalTime NowLocalTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(now.tv_nsec / 1000000)};
}

void LastErrorText(char* text, std::uint32_t size) {
    const int err = errno;
    if (text == nullptr || size == 0) return;
    char message[256];
    // The GNU strerror_r gives its text back; the POSIX one fills the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    const char* what = ::strerror_r(err, message, sizeof message);
#else
    const char* what = ::strerror_r(err, message, sizeof message) == 0 ? message : "unknown";
#endif
    std::snprintf(text, size, "error %d: %s", err, what);
}

}  // namespace platform
