// The pad service's channel on Win32: a local named pipe per session and
// user, in overlapped mode so that one thread can wait to read while another
// writes. Only the user can open the pipe (its access list names that user
// alone), and a client checks that the service at the other end runs as the
// same user before it says anything.
//
// What the service writes to a client can go through a ring in shared
// memory instead, with an event per write: under Wine every read from a pipe
// is several round trips to the server (the read, the wait, the completion),
// where a wait on an event is one.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/byte_ring.h"
#include "platform/platform.h"
#include "platform/win32/user_only_security.h"

struct platform::ChannelObject {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE readEvent = nullptr;
    HANDLE writeEvent = nullptr;
    HANDLE shutEvent = nullptr;  // set once: every wait gives way to it
    // The same, looked at without a call to the system: under Wine each
    // call on an event is a round trip to the server, per point.
    std::atomic<bool> shut{false};
    CRITICAL_SECTION writeLock;
    std::uint32_t peerProcess = 0;

    // The ring, on the service's side once offered, on the client's once
    // joined.
    HANDLE ringMapping = nullptr;
    HANDLE ringEvent = nullptr;  // auto-reset: set after every write
    void* ringView = nullptr;
    platform::CByteRing ring;
    bool ringWrites = false;  // the service's writes go through the ring
    bool ringReads = false;   // the client's reads come from the ring
    // The client's read on the pipe that stays under way while the ring
    // carries the bytes: it ends when the service does.
    OVERLAPPED watch = {};
    std::uint8_t watchByte = 0;
    bool watching = false;
};

struct platform::ChannelListenerObject {
    char name[kAddressChars] = {};
    HANDLE pending = INVALID_HANDLE_VALUE;  // the instance a client connects to next
    HANDLE connectEvent = nullptr;
    HANDLE wakeEvent = nullptr;  // auto-reset: ends one wait
    OVERLAPPED connect = {};
    bool connecting = false;
    PSECURITY_DESCRIPTOR security = nullptr;
};

struct platform::InstanceLockObject {
    HANDLE mutex = nullptr;
};

namespace platform {
namespace {

constexpr DWORD kPipeBufferBytes = 64 * 1024;
constexpr char kPipePrefix[] = "\\\\.\\pipe\\";
constexpr std::uint32_t kRingBytes = CByteRing::BlockBytes(64 * 1024);
// Every ring's name begins so; a client opens nothing else.
constexpr char kRingPrefix[] = "Local\\inkslab-ring-";
constexpr char kRingEventSuffix[] = "-ready";

DWORD Millis(std::uint32_t ms) { return ms == kWaitForever ? INFINITE : ms; }

// Whether the process runs as the same user as this one.
bool ProcessIsSameUser(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return false;
    HANDLE token = nullptr;
    bool same = false;
    if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
        alignas(8) BYTE theirs[256];
        alignas(8) BYTE ours[256];
        DWORD got = 0;
        HANDLE own = nullptr;
        if (GetTokenInformation(token, TokenUser, theirs, sizeof theirs, &got) &&
            OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) {
            if (GetTokenInformation(own, TokenUser, ours, sizeof ours, &got))
                same = EqualSid(reinterpret_cast<TOKEN_USER*>(theirs)->User.Sid,
                                reinterpret_cast<TOKEN_USER*>(ours)->User.Sid) != FALSE;
            CloseHandle(own);
        }
        CloseHandle(token);
    }
    CloseHandle(process);
    return same;
}

Channel MakeChannel(HANDLE pipe, std::uint32_t peer) {
    auto* c = new (std::nothrow) ChannelObject;
    if (c == nullptr) {
        CloseHandle(pipe);
        return nullptr;
    }
    c->pipe = pipe;
    c->peerProcess = peer;
    c->readEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    c->writeEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    c->shutEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    InitializeCriticalSection(&c->writeLock);
    if (c->readEvent == nullptr || c->writeEvent == nullptr || c->shutEvent == nullptr) {
        CloseChannel(c);
        return nullptr;
    }
    return c;
}

// Waits for an overlapped call on the channel: its bytes, 0 when the time
// passed, -1 when the channel was shut or broke. The call is over (done or
// cancelled) when this returns, so its buffer is free again.
int Finish(Channel c, OVERLAPPED* ov, std::uint32_t ms) {
    // A call that is done already (its bytes were there, or there was room
    // for them) needs no wait.
    DWORD r = WAIT_OBJECT_0;
    if (!HasOverlappedIoCompleted(ov)) {
        HANDLE waits[2] = {ov->hEvent, c->shutEvent};
        r = WaitForMultipleObjects(2, waits, FALSE, Millis(ms));
        if (r != WAIT_OBJECT_0) CancelIo(c->pipe);
    }
    // The call's buffer and record belong to the caller's frame: nothing
    // returns before the system has finished with them (a waiting result
    // may report a call that is still under way as done).
    while (!HasOverlappedIoCompleted(ov)) WaitForSingleObject(ov->hEvent, 1);
    DWORD n = 0;
    const BOOL ok = GetOverlappedResult(c->pipe, ov, &n, TRUE);
    // Bytes that came as the wait ended still count.
    if (ok && n > 0) return static_cast<int>(n);
    if (r == WAIT_OBJECT_0 + 1) return -1;
    if (!ok && GetLastError() != ERROR_OPERATION_ABORTED) return -1;
    return 0;
}

// A new instance of the pipe, with the user-only access list; the first one
// refuses to be made when someone else holds the name already.
HANDLE NewInstance(ChannelListenerObject* l, bool first) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, l->security, FALSE};
    DWORD mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    if (first) mode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    return CreateNamedPipeA(
        l->name, mode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, &sa);
}

// Starts the wait for a client on the pending instance; true when one is
// connected already.
bool BeginConnect(ChannelListenerObject* l) {
    std::memset(&l->connect, 0, sizeof l->connect);
    l->connect.hEvent = l->connectEvent;
    ::ResetEvent(l->connectEvent);
    if (ConnectNamedPipe(l->pending, &l->connect)) return true;
    const DWORD e = GetLastError();
    if (e == ERROR_PIPE_CONNECTED) return true;
    l->connecting = e == ERROR_IO_PENDING;
    return false;
}

}  // namespace

bool PadServiceAddress(char* out, std::uint32_t size) {
    char given[kAddressChars];
    const DWORD n = GetEnvironmentVariableA("INKSLAB_PAD_ADDRESS", given, sizeof given);
    if (n > 0 && n < sizeof given) {
        const int w = std::snprintf(out, size, "%s", given);
        return w > 0 && static_cast<std::uint32_t>(w) < size;
    }
    char user[128];
    DWORD userChars = sizeof user;
    DWORD session = 0;
    if (!GetUserNameA(user, &userChars)) return false;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const int w = std::snprintf(out, size, "%sinkslab-pad-%lu-%s", kPipePrefix,
                                static_cast<unsigned long>(session), user);
    return w > 0 && static_cast<std::uint32_t>(w) < size;
}

InstanceLock TakeInstanceLock(const char* address) {
    // The session's own namespace; the name is the address without the
    // pipe's prefix (a mutex name takes no backslash).
    char name[kAddressChars + 16];
    const char* tail = std::strrchr(address, '\\');
    std::snprintf(name, sizeof name, "Local\\%s", tail != nullptr ? tail + 1 : address);
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    if (mutex == nullptr) return nullptr;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    auto* lock = new (std::nothrow) InstanceLockObject;
    if (lock == nullptr) {
        CloseHandle(mutex);
        return nullptr;
    }
    lock->mutex = mutex;
    return lock;
}

void ReleaseInstanceLock(InstanceLock lock) {
    if (lock == nullptr) return;
    ReleaseMutex(lock->mutex);
    CloseHandle(lock->mutex);
    delete lock;
}

ChannelListener ListenChannel(const char* address) {
    auto* l = new (std::nothrow) ChannelListenerObject;
    if (l == nullptr) return nullptr;
    std::snprintf(l->name, sizeof l->name, "%s", address);
    l->security = UserOnlySecurity();
    const bool described = l->security != nullptr;
    l->connectEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    l->wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!described || l->connectEvent == nullptr || l->wakeEvent == nullptr) {
        CloseListener(l);
        return nullptr;
    }
    l->pending = NewInstance(l, true);
    if (l->pending == INVALID_HANDLE_VALUE) {
        CloseListener(l);
        return nullptr;
    }
    return l;
}

Channel AcceptChannel(ChannelListener l, std::uint32_t ms) {
    if (l->pending == INVALID_HANDLE_VALUE) {
        l->pending = NewInstance(l, false);
        if (l->pending == INVALID_HANDLE_VALUE) {
            Sleep(Millis(ms) == INFINITE ? 100 : (ms < 100 ? ms : 100));
            return nullptr;
        }
    }
    bool connected = false;
    if (!l->connecting) {
        connected = BeginConnect(l);
        if (!connected && !l->connecting) {
            // The instance is spoilt (a client came and went): a new one.
            CloseHandle(l->pending);
            l->pending = INVALID_HANDLE_VALUE;
            return nullptr;
        }
    }
    if (!connected) {
        const HANDLE events[2] = {l->connectEvent, l->wakeEvent};
        if (WaitForMultipleObjects(2, events, FALSE, Millis(ms)) != WAIT_OBJECT_0) return nullptr;
        DWORD n = 0;
        l->connecting = false;
        if (!GetOverlappedResult(l->pending, &l->connect, &n, FALSE)) {
            CloseHandle(l->pending);
            l->pending = INVALID_HANDLE_VALUE;
            return nullptr;
        }
    }
    HANDLE pipe = l->pending;
    // The next client finds an instance waiting.
    l->pending = NewInstance(l, false);
    ULONG peer = 0;
    GetNamedPipeClientProcessId(pipe, &peer);
    return MakeChannel(pipe, peer);
}

void WakeAcceptChannel(ChannelListener l) { ::SetEvent(l->wakeEvent); }

void CloseListener(ChannelListener l) {
    if (l == nullptr) return;
    if (l->pending != INVALID_HANDLE_VALUE) {
        if (l->connecting) {
            CancelIo(l->pending);
            DWORD n = 0;
            GetOverlappedResult(l->pending, &l->connect, &n, TRUE);
        }
        CloseHandle(l->pending);
    }
    if (l->connectEvent != nullptr) CloseHandle(l->connectEvent);
    if (l->wakeEvent != nullptr) CloseHandle(l->wakeEvent);
    if (l->security != nullptr) LocalFree(l->security);
    delete l;
}

Channel ConnectChannel(const char* address) {
    // The service may lend itself out only to identify us, never to act as us.
    const DWORD flags = FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 2; ++attempt) {
        pipe = CreateFileA(address, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags,
                           nullptr);
        if (pipe != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) break;
        // Every instance is taken for a moment: the service makes another.
        if (!WaitNamedPipeA(address, 500)) break;
    }
    if (pipe == INVALID_HANDLE_VALUE) return nullptr;
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server) || !ProcessIsSameUser(server)) {
        CloseHandle(pipe);
        return nullptr;
    }
    return MakeChannel(pipe, server);
}

namespace {

// Ends the watching read and waits until its byte and record are free. The
// thread that began it does this as its read fails, since under Wine the
// end of a cancelled call may need that thread.
void EndWatch(Channel c) {
    if (!c->watching) return;
    CancelIoEx(c->pipe, &c->watch);
    DWORD n = 0;
    GetOverlappedResult(c->pipe, &c->watch, &n, TRUE);
    c->watching = false;
}

// The client's read while the ring carries the bytes: what the ring holds,
// else a wait for the next write, the service's end or a shutdown.
int ReadRingOrWait(Channel c, std::uint8_t* buffer, std::uint32_t size, std::uint32_t ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        const std::uint32_t n = c->ring.Read(buffer, size);
        if (n > 0) return static_cast<int>(n);
        if (c->ring.Spoilt() || c->shut.load()) return -1;
        if (!c->watching) {
            std::memset(&c->watch, 0, sizeof c->watch);
            c->watch.hEvent = c->readEvent;
            if (!ReadFile(c->pipe, &c->watchByte, 1, nullptr, &c->watch) &&
                GetLastError() != ERROR_IO_PENDING)
                return -1;
            c->watching = true;
        }
        // The service writes nothing on the pipe once the ring runs: the
        // read ending means the service has gone (or broke the rule). The
        // ring was emptied first, so nothing it wrote before is lost.
        if (HasOverlappedIoCompleted(&c->watch)) return -1;
        const DWORD spent = GetTickCount() - start;
        if (ms != kWaitForever && spent >= ms) return 0;
        const HANDLE waits[3] = {c->ringEvent, c->readEvent, c->shutEvent};
        const DWORD r =
            WaitForMultipleObjects(3, waits, FALSE, ms == kWaitForever ? INFINITE : ms - spent);
        if (r == WAIT_FAILED) return -1;
    }
}

int ReadRing(Channel c, std::uint8_t* buffer, std::uint32_t size, std::uint32_t ms) {
    const int n = ReadRingOrWait(c, buffer, size, ms);
    if (n < 0) EndWatch(c);
    return n;
}

// The service's write to a ring: room is waited for by looking again each
// millisecond, since only a client that has stopped reading lets it fill.
bool WriteRing(Channel c, const std::uint8_t* data, std::uint32_t size, std::uint32_t ms) {
    const DWORD start = GetTickCount();
    while (!c->ring.Write(data, size)) {
        if (c->ring.Spoilt() || size > c->ring.Capacity() || c->shut.load() ||
            (ms != kWaitForever && GetTickCount() - start >= ms))
            return false;
        Sleep(1);
    }
    return ::SetEvent(c->ringEvent) != FALSE;
}

void CloseRing(Channel c) {
    // Left under way only by a read that ran out of time.
    EndWatch(c);
    if (c->ringView != nullptr) UnmapViewOfFile(c->ringView);
    if (c->ringMapping != nullptr) CloseHandle(c->ringMapping);
    if (c->ringEvent != nullptr) CloseHandle(c->ringEvent);
    c->ringView = nullptr;
    c->ringMapping = nullptr;
    c->ringEvent = nullptr;
}

}  // namespace

int ReadChannel(Channel c, std::uint8_t* buffer, std::uint32_t size, std::uint32_t ms) {
    if (c->shut.load()) return -1;
    if (c->ringReads) return ReadRing(c, buffer, size, ms);
    OVERLAPPED ov = {};
    ov.hEvent = c->readEvent;  // ReadFile resets it as the call begins
    if (!ReadFile(c->pipe, buffer, size, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING)
        return -1;  // the peer has gone (broken pipe) or the pipe failed
    return Finish(c, &ov, ms);
}

bool WriteChannel(Channel c, const std::uint8_t* data, std::uint32_t size, std::uint32_t ms) {
    if (c->shut.load()) return false;
    EnterCriticalSection(&c->writeLock);
    if (c->ringWrites) {
        const bool ok = WriteRing(c, data, size, ms);
        LeaveCriticalSection(&c->writeLock);
        if (!ok) ShutdownChannel(c);
        return ok;
    }
    std::uint32_t sent = 0;
    while (sent < size) {
        OVERLAPPED ov = {};
        ov.hEvent = c->writeEvent;  // WriteFile resets it as the call begins
        if (!WriteFile(c->pipe, data + sent, size - sent, nullptr, &ov) &&
            GetLastError() != ERROR_IO_PENDING)
            break;
        const int n = Finish(c, &ov, ms);
        if (n <= 0) break;
        sent += static_cast<std::uint32_t>(n);
    }
    LeaveCriticalSection(&c->writeLock);
    // Half a message on the stream would spoil every later one.
    if (sent != size) ShutdownChannel(c);
    return sent == size;
}

void ShutdownChannel(Channel c) {
    c->shut.store(true);
    ::SetEvent(c->shutEvent);
}

void CloseChannel(Channel c) {
    if (c == nullptr) return;
    CloseRing(c);
    if (c->pipe != INVALID_HANDLE_VALUE) CloseHandle(c->pipe);
    for (HANDLE h : {c->readEvent, c->writeEvent, c->shutEvent})
        if (h != nullptr) CloseHandle(h);
    DeleteCriticalSection(&c->writeLock);
    delete c;
}

std::uint32_t ChannelPeerProcess(Channel c) { return c->peerProcess; }

bool OfferChannelRing(Channel c, char* token, std::uint32_t size) {
    if (c->ringMapping != nullptr) return false;
    static std::atomic<std::uint32_t> offered{0};
    char name[kRingTokenChars];
    char eventName[kRingTokenChars + sizeof kRingEventSuffix];
    // A name nobody holds yet: one that exists already is someone else's.
    const int w = std::snprintf(name, sizeof name, "%s%lu-%lu-%lu", kRingPrefix,
                                static_cast<unsigned long>(GetCurrentProcessId()),
                                static_cast<unsigned long>(c->peerProcess),
                                static_cast<unsigned long>(++offered));
    if (w <= 0 || static_cast<std::uint32_t>(w) >= size) return false;
    std::snprintf(eventName, sizeof eventName, "%s%s", name, kRingEventSuffix);
    PSECURITY_DESCRIPTOR security = UserOnlySecurity();
    if (security == nullptr) return false;
    SECURITY_ATTRIBUTES sa = {sizeof sa, security, FALSE};
    c->ringMapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, kRingBytes, name);
    bool ok = c->ringMapping != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    if (ok) {
        c->ringEvent = CreateEventA(&sa, FALSE, FALSE, eventName);
        ok = c->ringEvent != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    }
    LocalFree(security);
    if (ok) c->ringView = MapViewOfFile(c->ringMapping, FILE_MAP_ALL_ACCESS, 0, 0, kRingBytes);
    ok = ok && c->ringView != nullptr && c->ring.Create(c->ringView, kRingBytes);
    if (!ok) {
        CloseRing(c);
        return false;
    }
    std::memcpy(token, name, static_cast<std::size_t>(w) + 1);
    return true;
}

void StartChannelRing(Channel c) {
    EnterCriticalSection(&c->writeLock);
    c->ringWrites = c->ringView != nullptr;
    LeaveCriticalSection(&c->writeLock);
}

bool JoinChannelRing(Channel c, const char* token) {
    if (c->ringMapping != nullptr) return false;
    // Only a name of the form the service makes: the prefix and then
    // digits and dashes.
    const std::size_t prefix = sizeof kRingPrefix - 1;
    const std::size_t length = strnlen(token, kRingTokenChars);
    if (length == kRingTokenChars || length <= prefix ||
        std::strncmp(token, kRingPrefix, prefix) != 0 ||
        std::strspn(token + prefix, "0123456789-") != length - prefix)
        return false;
    char eventName[kRingTokenChars + sizeof kRingEventSuffix];
    std::snprintf(eventName, sizeof eventName, "%s%s", token, kRingEventSuffix);
    c->ringMapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, token);
    c->ringEvent = OpenEventA(SYNCHRONIZE, FALSE, eventName);
    if (c->ringMapping != nullptr && c->ringEvent != nullptr)
        c->ringView =
            MapViewOfFile(c->ringMapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kRingBytes);
    if (c->ringView == nullptr || !c->ring.Attach(c->ringView, kRingBytes)) {
        CloseRing(c);
        return false;
    }
    c->ringReads = true;
    return true;
}

}  // namespace platform
