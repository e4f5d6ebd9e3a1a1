// The pad service's channel on POSIX: a Unix stream socket in the user's
// runtime folder, or in a private folder made for the user. Both ends check
// with SO_PEERCRED that the other runs as the same user.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/platform.h"

struct platform::ChannelObject {
    int fd = -1;
    std::atomic<bool> shut{false};
    pthread_mutex_t writeLock = PTHREAD_MUTEX_INITIALIZER;
    std::uint32_t peerProcess = 0;
};

struct platform::ChannelListenerObject {
    int fd = -1;
    int wake[2] = {-1, -1};  // a pipe whose byte ends a wait
};

struct platform::InstanceLockObject {
    int fd = -1;
};

namespace platform {
namespace {

// A folder only this user can use: a directory (not a link), owned by the
// user, with no access for group or others.
bool PrivateFolder(const char* path) {
    struct stat st {};
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

bool FillAddress(const char* address, sockaddr_un* sa) {
    std::memset(sa, 0, sizeof *sa);
    sa->sun_family = AF_UNIX;
    const std::size_t n = std::strlen(address);
    if (n == 0 || n >= sizeof sa->sun_path) return false;
    std::memcpy(sa->sun_path, address, n);
    return true;
}

bool PeerIsSameUser(int fd, std::uint32_t* pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    *pid = static_cast<std::uint32_t>(cred.pid);
    return cred.uid == geteuid();
}

Channel MakeChannel(int fd, std::uint32_t pid) {
    auto* c = new (std::nothrow) ChannelObject;
    if (c == nullptr) {
        close(fd);
        return nullptr;
    }
    c->fd = fd;
    c->peerProcess = pid;
    return c;
}

// Waits for the descriptor; the time passes as real time.
int PollAll(pollfd* fds, nfds_t count, std::uint32_t ms) {
    const int timeout =
        ms == kWaitForever ? -1 : static_cast<int>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms);
    for (;;) {
        const int r = poll(fds, count, timeout);
        if (r >= 0 || errno != EINTR) return r;
    }
}

int PollFor(int fd, short events, std::uint32_t ms) {
    pollfd p{fd, events, 0};
    return PollAll(&p, 1, ms);
}

}  // namespace

bool PadServiceAddress(char* out, std::uint32_t size) {
    char path[2 * kAddressChars];
    const char* given = getenv("INKSLAB_PAD_ADDRESS");
    if (given != nullptr && *given != '\0') {
        std::snprintf(path, sizeof path, "%s", given);
    } else {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr && *runtime == '/' && PrivateFolder(runtime)) {
            std::snprintf(path, sizeof path, "%s/inkslab-pad.sock", runtime);
        } else {
            char folder[kAddressChars];
            std::snprintf(folder, sizeof folder, "/tmp/inkslab-%u",
                          static_cast<unsigned>(geteuid()));
            // Made private, or found private already: a folder that someone
            // else made first, or opened up, is never used.
            if (mkdir(folder, 0700) != 0 && errno != EEXIST) return false;
            if (!PrivateFolder(folder)) return false;
            std::snprintf(path, sizeof path, "%s/inkslab-pad.sock", folder);
        }
    }
    sockaddr_un sa{};
    if (!FillAddress(path, &sa) || std::strlen(path) >= size) return false;
    std::snprintf(out, size, "%s", path);
    return true;
}

InstanceLock TakeInstanceLock(const char* address) {
    char path[kAddressChars + 8];
    std::snprintf(path, sizeof path, "%s.lock", address);
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    auto* lock = new (std::nothrow) InstanceLockObject;
    if (lock == nullptr) {
        close(fd);
        return nullptr;
    }
    lock->fd = fd;
    return lock;
}

void ReleaseInstanceLock(InstanceLock lock) {
    if (lock == nullptr) return;
    close(lock->fd);  // the lock goes with the descriptor
    delete lock;
}

ChannelListener ListenChannel(const char* address) {
    sockaddr_un sa{};
    if (!FillAddress(address, &sa)) return nullptr;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    // The instance lock is held: a socket left at the address is a service's
    // that ended without removing it.
    unlink(address);
    const mode_t old = umask(077);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    umask(old);
    if (!bound || listen(fd, 16) != 0) {
        close(fd);
        return nullptr;
    }
    auto* l = new (std::nothrow) ChannelListenerObject;
    if (l == nullptr) {
        close(fd);
        return nullptr;
    }
    l->fd = fd;
    if (pipe2(l->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        CloseListener(l);
        return nullptr;
    }
    return l;
}

Channel AcceptChannel(ChannelListener listener, std::uint32_t ms) {
    pollfd p[2] = {{listener->fd, POLLIN, 0}, {listener->wake[0], POLLIN, 0}};
    if (PollAll(p, 2, ms) <= 0) return nullptr;
    if (p[1].revents != 0) {
        char drained[64];
        while (read(listener->wake[0], drained, sizeof drained) > 0) {
        }
        return nullptr;
    }
    const int fd = accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return nullptr;
    std::uint32_t pid = 0;
    if (!PeerIsSameUser(fd, &pid)) {
        close(fd);
        return nullptr;
    }
    return MakeChannel(fd, pid);
}

void WakeAcceptChannel(ChannelListener listener) {
    const char one = 1;
    // A full pipe wakes the wait as well as one more byte would.
    if (write(listener->wake[1], &one, 1) < 0) return;
}

void CloseListener(ChannelListener listener) {
    if (listener == nullptr) return;
    close(listener->fd);
    for (int fd : listener->wake)
        if (fd >= 0) close(fd);
    delete listener;
}

Channel ConnectChannel(const char* address) {
    sockaddr_un sa{};
    if (!FillAddress(address, &sa)) return nullptr;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    std::uint32_t pid = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        !PeerIsSameUser(fd, &pid) || fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    return MakeChannel(fd, pid);
}

int ReadChannel(Channel channel, std::uint8_t* buffer, std::uint32_t size, std::uint32_t ms) {
    if (channel->shut.load()) return -1;
    const int ready = PollFor(channel->fd, POLLIN, ms);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    if (channel->shut.load()) return -1;
    const ssize_t n = recv(channel->fd, buffer, size, 0);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;  // the peer closed, or the channel broke
}

bool WriteChannel(Channel channel, const std::uint8_t* data, std::uint32_t size, std::uint32_t ms) {
    pthread_mutex_lock(&channel->writeLock);
    std::uint32_t sent = 0;
    while (sent < size && !channel->shut.load()) {
        const ssize_t n = send(channel->fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && PollFor(channel->fd, POLLOUT, ms) > 0) continue;
        break;
    }
    const bool ok = sent == size && !channel->shut.load();
    pthread_mutex_unlock(&channel->writeLock);
    // Half a message on the stream would spoil every later one.
    if (!ok) ShutdownChannel(channel);
    return ok;
}

void ShutdownChannel(Channel channel) {
    channel->shut.store(true);
    shutdown(channel->fd, SHUT_RDWR);
}

void CloseChannel(Channel channel) {
    if (channel == nullptr) return;
    close(channel->fd);
    pthread_mutex_destroy(&channel->writeLock);
    delete channel;
}

std::uint32_t ChannelPeerProcess(Channel channel) { return channel->peerProcess; }

// A read from the socket is one call: a ring would save nothing here.
bool OfferChannelRing(Channel, char*, std::uint32_t) { return false; }
void StartChannelRing(Channel) {}
bool JoinChannelRing(Channel, const char*) { return false; }

}  // namespace platform
