// The pad service's process on POSIX: its id, a detached start of the
// service program, and where the library's code lies.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform {

std::uint32_t ForegroundProcessId() { return 0; }

bool StartDetachedProgram(const char* const* argv) {
    if (argv == nullptr || argv[0] == nullptr) return false;
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536) maxFd = 65536;
    // Whether the program could be started comes back through a pipe that
    // the exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only calls that are safe between fork and exec from here on. A
        // session of its own and a second fork: the program is nobody's
        // child but init's, and never a zombie of the caller's.
        setsid();
        if (fork() != 0) _exit(0);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        for (int fd = 3; fd < maxFd; ++fd)
            if (fd != report[1]) close(fd);
        execv(argv[0], const_cast<char* const*>(argv));
        const char failed = 1;
        (void)!write(report[1], &failed, 1);
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    waitpid(child, &status, 0);
    char failed = 0;
    const bool started = read(report[0], &failed, 1) == 0;
    close(report[0]);
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool DriverModuleFolder(char* out, std::uint32_t size) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DriverModuleFolder), &info) == 0 ||
        info.dli_fname == nullptr)
        return false;
    char path[PATH_MAX];
    // The main program's own name may come without its folder.
    if (realpath(info.dli_fname, path) == nullptr) {
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return false;
        path[n] = '\0';
    }
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
    if (std::strlen(path) >= size) return false;
    std::snprintf(out, size, "%s", path);
    return true;
}

bool MachineSettingText(const char*, char*, std::uint32_t) { return false; }

bool ProgramFileName(char* out, std::uint32_t size) {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    const int w = std::snprintf(out, size, "%s", slash ? slash + 1 : path);
    return w > 0 && static_cast<std::uint32_t>(w) < size;
}

}  // namespace platform
