// Memory shared with another process of the user on Win32: a named file
// mapping of the session, which only the user may open, named after the
// process that made it. A section keeps its size for as long as it lives.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "platform/win32/user_only_security.h"

struct platform::SharedBlockObject {
    HANDLE mapping = nullptr;
    void* view = nullptr;
};

namespace platform {
namespace {

// Every block's name begins so, then the maker's process and a number; the
// other side opens nothing else.
constexpr char kBlockPrefix[] = "Local\\inkslab-points-";

SharedBlock Mapped(HANDLE mapping, std::uint32_t bytes) {
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, bytes);
    if (view == nullptr) {
        CloseHandle(mapping);
        return nullptr;
    }
    auto* block = new (std::nothrow) SharedBlockObject;
    if (block == nullptr) {
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return nullptr;
    }
    block->mapping = mapping;
    block->view = view;
    return block;
}

}  // namespace

SharedBlock CreateSharedBlock(std::uint32_t bytes, char* token, std::uint32_t size) {
    static std::atomic<std::uint32_t> made{0};
    char name[kBlockTokenChars];
    const int w = std::snprintf(name, sizeof name, "%s%lu-%lu", kBlockPrefix,
                                static_cast<unsigned long>(GetCurrentProcessId()),
                                static_cast<unsigned long>(++made));
    if (w <= 0 || static_cast<std::uint32_t>(w) >= size) return nullptr;
    PSECURITY_DESCRIPTOR security = UserOnlySecurity();
    if (security == nullptr) return nullptr;
    SECURITY_ATTRIBUTES sa = {sizeof sa, security, FALSE};
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, bytes, name);
    // A name that exists already is someone else's.
    const bool fresh = mapping != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    LocalFree(security);
    if (!fresh) {
        if (mapping != nullptr) CloseHandle(mapping);
        return nullptr;
    }
    SharedBlock block = Mapped(mapping, bytes);
    if (block != nullptr) std::memcpy(token, name, static_cast<std::size_t>(w) + 1);
    return block;
}

SharedBlock OpenSharedBlock(const char* token, std::uint32_t peerProcess, std::uint32_t bytes) {
    // Only a name of the form the maker gives: the prefix, its process, a
    // dash and digits.
    char expected[kBlockTokenChars];
    const int w = std::snprintf(expected, sizeof expected, "%s%lu-", kBlockPrefix,
                                static_cast<unsigned long>(peerProcess));
    const std::size_t length = strnlen(token, kBlockTokenChars);
    const auto head = static_cast<std::size_t>(w);
    if (w <= 0 || length == kBlockTokenChars || length <= head ||
        std::strncmp(token, expected, head) != 0 ||
        std::strspn(token + head, "0123456789") != length - head)
        return nullptr;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, token);
    if (mapping == nullptr) return nullptr;
    // A view of more bytes than the section holds is refused.
    return Mapped(mapping, bytes);
}

void* SharedBlockMemory(SharedBlock block) { return block->view; }

void CloseSharedBlock(SharedBlock block) {
    if (block == nullptr) return;
    UnmapViewOfFile(block->view);
    CloseHandle(block->mapping);
    delete block;
}

}  // namespace platform
