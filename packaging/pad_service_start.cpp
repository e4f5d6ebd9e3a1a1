// The installer's start of the pad service for the installing user, once the
// files and the settings are in place (after InstallFinalize), when mouse
// mode is asked for (MOUSEMODE=on) or the user has it on already (an upgrade
// or a repair has ended the service that ran): the pen drives the pointer at
// once, not from the next logon. It never fails the install; what it did,
// or why it did not, goes to the log.
//
// It starts nothing when the install runs as LocalSystem or outside a
// user's session (a deployment tool), nor when the installing account is
// not the one logged on to the session (an administrator's credentials
// given for another user): that service would read another account's
// settings and hold the port that the session's user needs. Each user's
// logon entry starts their own.
//
// The service runs with the user's ordinary rights, not the install's
// elevated ones: it runs for the whole session and reads outside input.
// Where the system gives no ordinary user's token it runs with the
// installing user's own, and the log says so.
#include <windows.h>
#include <winsafer.h>
#include <wtsapi32.h>

#include <string>
#include <vector>

#include "custom_action_support.h"

namespace {

constexpr wchar_t kAction[] = L"StartPadService";
// Long enough for a service that finds another one, or no place to listen,
// to have ended: one still running then serves the session.
constexpr DWORD kSettleMs = 1500;

struct Account {
    std::wstring name, domain;
    bool system = false;
};

// Who this process runs as, as its token says.
bool ProcessAccount(Account* account) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    std::vector<BYTE> buffer(256);
    DWORD size = 0;
    bool ok = GetTokenInformation(token, TokenUser, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), &size) != FALSE;
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        ok = GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != FALSE;
    }
    CloseHandle(token);
    if (!ok) return false;
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    account->system = IsWellKnownSid(sid, WinLocalSystemSid) != FALSE;
    wchar_t name[256], domain[256];
    DWORD nameChars = 256, domainChars = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameChars, domain, &domainChars, &use)) {
        account->name = name;
        account->domain = domain;
    }
    return true;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring SessionText(WTS_INFO_CLASS what) {
    LPWSTR text = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, what, &text,
                                     &bytes) ||
        text == nullptr)
        return {};
    std::wstring out = text;
    WTSFreeMemory(text);
    return out;
}

// Empty when the service may start for this account in this session, else
// why not.
std::wstring WhyNotHere() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    Account account;
    if (!ProcessAccount(&account)) return L"the installing account cannot be read";
    if (session == 0 || account.system)
        return L"the install runs in no user's session (as a service or LocalSystem)";
    // Where the system does not say who is logged on, the installing user is.
    const std::wstring user = SessionText(WTSUserName);
    if (user.empty() || account.name.empty()) return {};
    const std::wstring domain = SessionText(WTSDomainName);
    const bool sameDomain =
        domain.empty() || account.domain.empty() || SameName(domain, account.domain);
    if (SameName(user, account.name) && sameDomain) return {};
    return L"the install runs as " + account.domain + L"\\" + account.name +
           L", not as this session's user " + domain + L"\\" + user;
}

bool Elevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const bool elevated =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

// The process's token as an ordinary user's (no administrator rights);
// nullptr where the system gives none.
HANDLE OrdinaryUserToken() {
    SAFER_LEVEL_HANDLE level = nullptr;
    if (!SaferCreateLevel(SAFER_SCOPEID_USER, SAFER_LEVELID_NORMALUSER, SAFER_LEVEL_OPEN, &level,
                          nullptr))
        return nullptr;
    HANDLE token = nullptr;
    if (!SaferComputeTokenFromLevel(level, nullptr, &token, 0, nullptr)) token = nullptr;
    SaferCloseLevel(level);
    return token;
}

// Detached: no console, no handles of the installer's, out of its job where
// the job lets it go (one that ends with the install would end the service).
bool Launch(HANDLE token, const std::wstring& program, PROCESS_INFORMATION* pi) {
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    for (const DWORD job : {static_cast<DWORD>(CREATE_BREAKAWAY_FROM_JOB), DWORD{0}}) {
        const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | job;
        const BOOL ok = token != nullptr
                            ? CreateProcessAsUserW(token, program.c_str(), line.data(), nullptr,
                                                   nullptr, FALSE, flags, nullptr, nullptr, &si, pi)
                            : CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                                             flags, nullptr, nullptr, &si, pi);
        if (ok) return true;
        if (job == 0 || GetLastError() != ERROR_ACCESS_DENIED) return false;
    }
    return false;
}

void Start(MSIHANDLE install, const std::wstring& program) {
    HANDLE token = nullptr;
    std::wstring rights = L"the installing user's rights";
    if (Elevated()) {
        token = OrdinaryUserToken();
        rights = token != nullptr ? L"an ordinary user's rights"
                                  : L"the installing user's rights (the system gives no "
                                    L"ordinary user's token)";
    }
    PROCESS_INFORMATION pi = {};
    bool started = Launch(token, program, &pi);
    if (!started && token != nullptr) {
        // A token the system made but will not start a program with.
        rights = L"the installing user's rights (the ordinary user's token did not start it)";
        started = Launch(nullptr, program, &pi);
    }
    const DWORD error = GetLastError();
    if (token != nullptr) CloseHandle(token);
    if (!started) {
        Log(install, kAction,
            L"the pad service did not start (error " + std::to_wstring(error) +
                L"): mouse mode begins at the next logon");
        return;
    }
    CloseHandle(pi.hThread);
    DWORD status = STILL_ACTIVE;
    if (WaitForSingleObject(pi.hProcess, kSettleMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    if (status == STILL_ACTIVE)
        Log(install, kAction,
            L"the pad service runs as process " + std::to_wstring(pi.dwProcessId) + L", with " +
                rights);
    else if (status == 0)
        Log(install, kAction, L"another pad service serves this session already");
    else
        Log(install, kAction,
            L"the pad service ended at once with status " + std::to_wstring(status) +
                L": mouse mode begins at the next logon");
}

}  // namespace

extern "C" UINT __stdcall StartPadService(MSIHANDLE install) {
    const std::wstring program = Property(install, L"PADSERVICEPROGRAM");
    if (program.empty()) return ERROR_SUCCESS;
    const std::wstring why = WhyNotHere();
    if (!why.empty()) {
        Log(install, kAction, L"not started: " + why + L"; it starts at each user's logon");
        return ERROR_SUCCESS;
    }
    Start(install, program);
    return ERROR_SUCCESS;
}
