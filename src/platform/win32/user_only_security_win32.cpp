#include <windows.h>
#include <sddl.h>

#include <cstdio>

#include "platform/win32/user_only_security.h"

namespace platform {
namespace {

// The user this process runs as, as a string SID (LocalFree it).
char* CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    alignas(8) BYTE buffer[256];
    DWORD got = 0;
    char* text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &got))
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
    CloseHandle(token);
    return text;
}

}  // namespace

PSECURITY_DESCRIPTOR UserOnlySecurity() {
    char* sid = CurrentUserSid();
    if (sid == nullptr) return nullptr;
    char sddl[256];
    std::snprintf(sddl, sizeof sddl, "D:P(A;;GA;;;%s)", sid);
    LocalFree(sid);
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &security,
                                                              nullptr))
        return nullptr;
    return security;
}

}  // namespace platform
