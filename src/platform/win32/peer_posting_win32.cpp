// How the pad service's posts reach a window of this process on Win32. The
// system drops messages that a process posts to a window of a process of a
// higher integrity level (an application run as administrator, a service
// started by a normal one) unless the window lets them through; the
// function that does so is looked up at run time, since older systems lack
// it (and have no integrity levels).
#include <windows.h>

#include "platform/platform.h"
#include "platform/services.h"

namespace platform {
namespace {

constexpr DWORD kFilterAllow = 1;  // MSGFLT_ALLOW
using ChangeFilterFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);

// The process's mandatory integrity level (its label's last sub-authority);
// -1 when the system does not say.
long IntegrityLevelOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return -1;
    alignas(8) BYTE buffer[128];
    DWORD got = 0;
    long level = -1;
    if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &got)) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
        const UCHAR count = *GetSidSubAuthorityCount(sid);
        if (count > 0) level = static_cast<long>(*GetSidSubAuthority(sid, count - 1u));
    }
    CloseHandle(token);
    return level;
}

long PeerIntegrityLevel(std::uint32_t peerProcess) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, peerProcess);
    if (process == nullptr) return -1;
    const long level = IntegrityLevelOf(process);
    CloseHandle(process);
    return level;
}

class CRealPeerPosting final : public IPeerPosting {
public:
    EPeerPosts LetPeerPost(Window w, std::uint32_t peerProcess, const std::uint32_t* messages,
                           std::uint32_t count) override {
        const long own = IntegrityLevelOf(GetCurrentProcess());
        const long peer = PeerIntegrityLevel(peerProcess);
        // A system without levels filters nothing; a peer at ours or above
        // is let through.
        if (own < 0 || (peer >= 0 && peer >= own)) return EPeerPosts::kDirect;
        HMODULE user32 = GetModuleHandleA("user32.dll");
        auto change = user32 == nullptr
                          ? nullptr
                          : reinterpret_cast<ChangeFilterFn>(reinterpret_cast<void*>(
                                GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
        if (change == nullptr) return EPeerPosts::kBlocked;
        for (std::uint32_t i = 0; i < count; ++i)
            if (!change(w, messages[i], kFilterAllow, nullptr)) return EPeerPosts::kBlocked;
        return EPeerPosts::kDirect;
    }
};

CRealPeerPosting g_realPeerPosting;

}  // namespace

IPeerPosting& RealPeerPosting() { return g_realPeerPosting; }

std::uint32_t WindowProcessId(Window w) {
    DWORD pid = 0;
    if (w == nullptr || GetWindowThreadProcessId(w, &pid) == 0) return 0;
    return pid;
}

}  // namespace platform
