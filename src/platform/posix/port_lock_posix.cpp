// The port's lock on POSIX: a file per device, locked with flock, in the
// folder of the session's pad service address (the user's runtime folder,
// or the private folder made for the user), holding the holder's process
// id while it is held. The kernel gives the lock back when the holder's
// descriptor goes, a crash included (the file then stays, and is taken as
// it is). The device is named by its real path, so two names of one device
// share a lock.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"
#include "platform/serial_names.h"

struct platform::PortLockObject {
    int fd = -1;
    std::string path;
};

namespace platform {
namespace {

// The folder that holds the session's pad service address, when only this
// user can write to it: a lock file elsewhere could be held or replaced by
// someone else.
bool LockFolder(std::string* folder) {
    char address[kAddressChars];
    if (!PadServiceAddress(address, sizeof address)) return false;
    const char* slash = std::strrchr(address, '/');
    if (slash == nullptr || slash == address) return false;
    folder->assign(address, static_cast<std::size_t>(slash - address));
    struct stat st {};
    return lstat(folder->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 022) == 0;
}

// The device the name opens, as its real path where it exists.
std::string DeviceOf(const char* name) {
    std::string path;
    if (!PortDevice(name, &path)) path = name;
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) != nullptr) path = real;
    return path;
}

// A file name for the device: letters, digits, '.' and '-' as they are,
// anything else as %XX.
std::string LockFileName(const std::string& device) {
    std::string name = "inkslab-port-";
    for (const char c : device) {
        const auto ch = static_cast<unsigned char>(c);
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
            ch == '.' || ch == '-') {
            name += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            name += hex;
        }
    }
    return name + ".lock";
}

std::uint32_t HolderIn(int fd) {
    char text[16] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    const unsigned long pid = std::strtoul(text, &end, 10);
    return end != text && pid <= 0xFFFFFFFFul ? static_cast<std::uint32_t>(pid) : 0;
}

// Locks the file at the path, made when missing: the descriptor, -1 while
// another holds it (*held), or -1 when it cannot be made. A file that the
// holder before removed as it let go is no lock: then it is made anew.
int LockFile(const std::string& path, bool* held, std::uint32_t* holder) {
    *held = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            *held = errno == EWOULDBLOCK;
            if (*held) *holder = HolderIn(fd);
            close(fd);
            return -1;
        }
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            return fd;
        close(fd);
    }
    return -1;
}

}  // namespace

bool TakePortLock(const char* name, PortLock* lock, std::uint32_t* holder) {
    *lock = nullptr;
    *holder = 0;
    std::string folder;
    if (name == nullptr || !LockFolder(&folder)) return true;
    auto* taken = new (std::nothrow) PortLockObject;
    if (taken == nullptr) return true;
    taken->path = folder + "/" + LockFileName(DeviceOf(name));
    bool held = false;
    taken->fd = LockFile(taken->path, &held, holder);
    if (taken->fd < 0) {
        delete taken;
        return !held;
    }
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%u\n", static_cast<unsigned>(getpid()));
    if (ftruncate(taken->fd, 0) == 0)
        (void)!pwrite(taken->fd, text, static_cast<std::size_t>(n), 0);
    *lock = taken;
    return true;
}

void ReleasePortLock(PortLock lock) {
    if (lock == nullptr) return;
    // Removed while still locked: a taker that opened it meanwhile finds,
    // once it has the lock, that the name no longer leads to it, and makes
    // the file anew; so no file stays behind.
    unlink(lock->path.c_str());
    close(lock->fd);  // the lock goes with the descriptor
    delete lock;
}

}  // namespace platform
