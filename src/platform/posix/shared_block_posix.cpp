// Memory shared with another process of the user on POSIX: an anonymous
// memory file (memfd), sealed at its size, so that the process that maps it
// never finds it shrunk under a mapping (which would kill it at the next
// touch). The maker keeps the file open; the other process opens it through
// the maker's descriptor in /proc, which only the same user may do, and
// names no file of its own.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"

struct platform::SharedBlockObject {
    int fd = -1;  // the maker's; -1 on the side that opened it
    void* view = nullptr;
    std::uint32_t bytes = 0;
};

namespace platform {
namespace {

constexpr char kBlockPrefix[] = "inkslab-points-";
constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

SharedBlock Mapped(int fd, std::uint32_t bytes, bool keep) {
    void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (!keep) close(fd);
    if (view == MAP_FAILED) {
        if (keep) close(fd);
        return nullptr;
    }
    auto* block = new (std::nothrow) SharedBlockObject;
    if (block == nullptr) {
        munmap(view, bytes);
        if (keep) close(fd);
        return nullptr;
    }
    block->fd = keep ? fd : -1;
    block->view = view;
    block->bytes = bytes;
    return block;
}

// The number that ends the text, all of it digits; false otherwise.
bool Digits(const char* text, unsigned long* out) {
    if (*text < '0' || *text > '9' || std::strlen(text) > 9) return false;
    char* end = nullptr;
    *out = std::strtoul(text, &end, 10);
    return *end == '\0';
}

}  // namespace

SharedBlock CreateSharedBlock(std::uint32_t bytes, char* token, std::uint32_t size) {
    const int fd = memfd_create("inkslab-points", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    const int w =
        std::snprintf(token, size, "%s%u-%d", kBlockPrefix, static_cast<unsigned>(getpid()), fd);
    if (w <= 0 || static_cast<std::uint32_t>(w) >= size || ftruncate(fd, bytes) != 0 ||
        fcntl(fd, F_ADD_SEALS, kSeals) != 0) {
        close(fd);
        return nullptr;
    }
    return Mapped(fd, bytes, true);
}

SharedBlock OpenSharedBlock(const char* token, std::uint32_t peerProcess, std::uint32_t bytes) {
    // Only a name of the form the maker gives: the prefix, its process, a
    // dash and its descriptor.
    char expected[kBlockTokenChars];
    const int w = std::snprintf(expected, sizeof expected, "%s%u-", kBlockPrefix, peerProcess);
    unsigned long fd = 0;
    if (w <= 0 || strnlen(token, kBlockTokenChars) == kBlockTokenChars ||
        std::strncmp(token, expected, static_cast<std::size_t>(w)) != 0 || !Digits(token + w, &fd))
        return nullptr;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/fd/%lu", peerProcess, fd);
    const int opened = open(path, O_RDWR | O_CLOEXEC);
    if (opened < 0) return nullptr;
    // A memory file of the user, of the size asked, that can neither shrink
    // nor grow: anything else is refused.
    struct stat st {};
    const int seals = fcntl(opened, F_GET_SEALS);
    if (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        st.st_size != static_cast<off_t>(bytes) || seals < 0 ||
        (static_cast<unsigned>(seals) & (F_SEAL_SHRINK | F_SEAL_GROW)) !=
            (F_SEAL_SHRINK | F_SEAL_GROW)) {
        close(opened);
        return nullptr;
    }
    return Mapped(opened, bytes, false);
}

void* SharedBlockMemory(SharedBlock block) { return block->view; }

void CloseSharedBlock(SharedBlock block) {
    if (block == nullptr) return;
    munmap(block->view, block->bytes);
    if (block->fd >= 0) close(block->fd);
    delete block;
}

}  // namespace platform
