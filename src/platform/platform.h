// The one seam to the operating system. The driver uses these services in
// its own terms; src/platform/win32 maps them one to one onto Win32, and
// src/platform/posix onto termios, pthreads and a .reg text file.
//
// Events, threads and the lock are always real. The clock, the serial line
// and the registry go through replaceable services so that tests can install
// a manual clock, a scripted line and an in-memory registry.
#pragma once

#include <cstdint>

#include "platform/thread_annotations.h"

// Window handles share the tag that Windows uses. On Linux a window is an
// object the host provides: the driver posts to it from the worker thread
// and sends to it on the caller's thread; the host drains posted messages in
// order, as a Win32 message loop would.
#if defined(_WIN32)
struct HWND__;
#else
struct HWND__ {  // NOLINT(bugprone-reserved-identifier): the tag Windows uses
    virtual ~HWND__() = default;
    virtual bool Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    virtual std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};
#endif

namespace platform {

using Window = HWND__*;

// ---- events (manual reset) -------------------------------------------------
using Event = struct EventObject*;

Event CreateManualResetEvent();  // not signalled; nullptr on failure
void SetEvent(Event e);
void ResetEvent(Event e);
bool TestEvent(Event e);  // zero-time wait: true when signalled
// Waits without time-out for any of the three; when several are signalled
// the lowest index wins. Returns 0..2, or -1 if the wait failed.
int WaitAny(Event e0, Event e1, Event e2);
// Waits up to ms (real time) for either of two events (a null one is left
// out): 0 or 1, the lower index winning; -1 when the time passed first.
int WaitEitherFor(Event e0, Event e1, std::uint32_t ms);
void CloseEvent(Event e);

// ---- threads ---------------------------------------------------------------
using Thread = struct ThreadObject*;
using ThreadProc = unsigned (*)(void* arg);

constexpr int kPriorityNormal = 0;         // THREAD_PRIORITY_NORMAL
constexpr int kPriorityTimeCritical = 15;  // THREAD_PRIORITY_TIME_CRITICAL

// Starts proc(arg) at normal priority with the default stack; nullptr on
// failure.
Thread StartThread(ThreadProc proc, void* arg);
bool IsThreadRunning(Thread t);  // exit code still STILL_ACTIVE
int GetThreadPriority(Thread t);
void SetThreadPriority(Thread t, int priority);
void TerminateThread(Thread t);  // exit code 0
void CloseThread(Thread t);      // releases the handle; does not wait
// Lets a host wait for a thread that has been told to end; used by tests and
// tools only, never by the driver's own logic.
void JoinThread(Thread t);

// ---- the queue's lock ------------------------------------------------------
// A lock the analysis knows (thread_annotations.h): a field GUARDED_BY one
// is touched only while it is held.
struct CAPABILITY("mutex") LockObject;
using Lock = LockObject*;

Lock CreateLock();
void AcquireLock(Lock l) ACQUIRE(l);
void ReleaseLock(Lock l) RELEASE(l);
void DestroyLock(Lock l);

// Holds the lock from its making to the end of its scope.
class SCOPED_CAPABILITY LockGuard {
public:
    explicit LockGuard(Lock l) ACQUIRE(l) : m_lock(l) { AcquireLock(m_lock); }
    ~LockGuard() RELEASE() { ReleaseLock(m_lock); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock m_lock;
};

// ---- clock -----------------------------------------------------------------
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint32_t NowMs() = 0;  // timeGetTime
    virtual void BeginPeriod() = 0;     // timeBeginPeriod(1)
    virtual void EndPeriod() = 0;       // timeEndPeriod(1)
    virtual void Sleep(std::uint32_t ms) = 0;
    // A pause that a request cuts short: sleeps ms unless either event is
    // set or becomes set first. True when it was cut short. The real
    // clocks wait on the events; a test clock moves its own time instead.
    virtual bool PauseUnless(std::uint32_t ms, Event e0, Event e1) {
        return WaitEitherFor(e0, e1, ms) >= 0;
    }
};

IClock& Clock();
void InstallClock(IClock* clock);  // nullptr restores the real clock

// ---- window messages -------------------------------------------------------
bool PostToWindow(Window w, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t SendToWindow(Window w, std::uint32_t msg, std::uintptr_t wParam,
                           std::intptr_t lParam);

// The virtual screen (every monitor's bounding rectangle) in pixels; all 0
// where there is no screen (Linux).
struct ScreenRect {
    int x, y, width, height;
};
ScreenRect VirtualScreen();

// The monitors' rectangles in virtual-screen pixels, the primary one first,
// the others in the order the system lists them: how many there are (up to
// max are written). 0 where there is no screen (Linux).
int MonitorRects(ScreenRect* out, int max);

// ---- the system pointer: the cursor, mouse input, synthetic pen input -------
// Mouse events as SendInput takes them (the MOUSEEVENTF_ values), at a
// position in virtual-screen pixels.
constexpr std::uint32_t kMouseMove = 0x0001;
constexpr std::uint32_t kMouseLeftDown = 0x0002;
constexpr std::uint32_t kMouseLeftUp = 0x0004;
constexpr std::uint32_t kMouseRightDown = 0x0008;
constexpr std::uint32_t kMouseRightUp = 0x0010;
constexpr std::uint32_t kMouseMiddleDown = 0x0020;
constexpr std::uint32_t kMouseMiddleUp = 0x0040;

struct MouseInput {
    int x, y;
    std::uint32_t events;  // kMouse* bits
};

// The pen contact's flags as pointer input carries them (POINTER_FLAG_).
constexpr std::uint32_t kPointerInRange = 0x00000002;
constexpr std::uint32_t kPointerInContact = 0x00000004;
constexpr std::uint32_t kPointerPrimary = 0x00002000;
constexpr std::uint32_t kPointerDown = 0x00010000;
constexpr std::uint32_t kPointerUpdate = 0x00020000;
constexpr std::uint32_t kPointerUp = 0x00040000;
constexpr std::uint32_t kPenPressureMax = 1024;

// One pen frame: position in virtual-screen pixels, flags, pressure
// 0..kPenPressureMax.
struct PenContact {
    int x, y;
    std::uint32_t flags;
    std::uint32_t pressure;
};

using PenDevice = struct PenDeviceObject*;

class IPointerInput {
public:
    virtual ~IPointerInput() = default;
    // GetCursorPos; false where there is no cursor.
    virtual bool CursorPosition(int* x, int* y) = 0;
    // SendInput of one absolute mouse event over the virtual desktop.
    virtual bool SendMouse(const MouseInput& input) = 0;
    // Whether the system offers synthetic pen input: both of
    // CreateSyntheticPointerDevice and InjectSyntheticPointerInput found at
    // run time (never linked: older systems lack them).
    virtual bool HasSyntheticPen() = 0;
    // CreateSyntheticPointerDevice(pen, one contact, default feedback);
    // nullptr on failure.
    virtual PenDevice CreatePenDevice() = 0;
    // InjectSyntheticPointerInput of one pen frame.
    virtual bool InjectPen(PenDevice device, const PenContact& contact) = 0;
    virtual void DestroyPenDevice(PenDevice device) = 0;
};

IPointerInput& PointerInput();
void InstallPointerInput(IPointerInput* input);  // nullptr restores the real one

// ---- serial line -----------------------------------------------------------
using Port = struct PortObject*;          // nullptr stands for INVALID_HANDLE_VALUE
using PortLock = struct PortLockObject*;  // see "one reader per port" below

// The Win32 DCB, field for field (28 bytes on 32-bit Windows).
struct LineSettings {
    std::uint32_t dcbLength;
    std::uint32_t baudRate;
    std::uint32_t flags;  // fBinary .. fAbortOnError, reserved bits above
    std::uint16_t reserved;
    std::uint16_t xonLim;
    std::uint16_t xoffLim;
    std::uint8_t byteSize;
    std::uint8_t parity;
    std::uint8_t stopBits;
    char xonChar;
    char xoffChar;
    char errorChar;
    char eofChar;
    char evtChar;
    std::uint16_t reserved1;
};
static_assert(sizeof(LineSettings) == 28, "LineSettings mirrors the DCB");

// Flag word bits and fields of LineSettings::flags.
constexpr std::uint32_t kFlagBinary = 0x0001;
constexpr std::uint32_t kFlagDtrControlShift = 4;   // 2 bits
constexpr std::uint32_t kFlagRtsControlShift = 12;  // 2 bits
constexpr std::uint32_t kDtrRtsMask = 0x3030;

struct LineTimeouts {
    std::uint32_t readIntervalTimeout;
    std::uint32_t readTotalTimeoutMultiplier;
    std::uint32_t readTotalTimeoutConstant;
    std::uint32_t writeTotalTimeoutMultiplier;
    std::uint32_t writeTotalTimeoutConstant;
};

class ISerial {
public:
    virtual ~ISerial() = default;
    // "COMn": read-only, unshared, existing, synchronous. nullptr on failure.
    virtual Port Open(const char* name) = 0;
    virtual bool GetSettings(Port p, LineSettings* s) = 0;
    virtual bool SetSettings(Port p, const LineSettings& s) = 0;
    virtual bool SetTimeouts(Port p, const LineTimeouts& t) = 0;
    virtual bool SetQueueSizes(Port p, std::uint32_t in, std::uint32_t out) = 0;
    virtual bool SetEventMask(Port p, std::uint32_t mask) = 0;
    virtual bool PurgeReceive(Port p) = 0;       // PurgeComm(PURGE_RXCLEAR)
    virtual bool SetBreak(Port p, bool on) = 0;  // SETBREAK / CLRBREAK
    // ClearCommError; *waiting (when not null) gets COMSTAT.cbInQue, the
    // bytes received and not yet read.
    virtual bool ClearErrors(Port p, std::uint32_t* waiting) = 0;
    // ReadFile of one byte: true when the call succeeded; *count is 0 or 1.
    virtual bool ReadByte(Port p, std::uint8_t* byte, std::uint32_t* count) = 0;
    // ReadFile of up to size bytes that have already arrived (as
    // ClearErrors counted them): never waits for more. *count gets how many.
    virtual bool ReadWaiting(Port p, std::uint8_t* buffer, std::uint32_t size,
                             std::uint32_t* count) = 0;
    virtual void Close(Port p) = 0;
    // Whether a port of this name exists, open or not: tells a port that is
    // absent from one that another program holds. The driver never asks; the
    // settings tool does. Lines that cannot tell (test fakes) say yes.
    virtual bool Exists(const char* name) {
        (void)name;
        return true;
    }
    // The session's lock of the port (TakePortLock below), which a reader
    // takes before Open and gives back after Close. The real lines take the
    // system's; a line of its own (a test fake) grants it, with no lock.
    virtual bool TakeLock(const char* name, PortLock* lock, std::uint32_t* holder) {
        (void)name;
        *lock = nullptr;
        *holder = 0;
        return true;
    }
    virtual void ReleaseLock(PortLock lock) { (void)lock; }
};

ISerial& Serial();
void InstallSerial(ISerial* serial);  // nullptr restores the real line

// ---- one reader per port ---------------------------------------------------
// Every reader of the pad (the pad service, the driver reading in-process,
// the tools that listen) takes the port's lock for the user session before
// it opens the port, so that two readers never share its bytes, whatever
// the system lets through (Wine, and serial drivers that allow a second
// open, do). A named object of the session on Windows, a locked file in the
// folder of the session's pad service address on POSIX; it goes with the
// process that holds it.

// Takes the lock of the port ("COMn", or on POSIX a device path; a port
// that names the same device shares its lock). False while another holder
// has it: *holder is then that process (0 when it cannot be told). True
// when taken, or when no lock can be made here (*lock nullptr): the system's
// own rule for a second open is all there is then.
bool TakePortLock(const char* name, PortLock* lock, std::uint32_t* holder);
// Gives it back; nullptr does nothing.
void ReleasePortLock(PortLock lock);

// ---- registry (HKEY_CURRENT_USER) ------------------------------------------
using RegKey = struct RegKeyObject*;

constexpr long kRegSuccess = 0;        // ERROR_SUCCESS; anything else is failure
constexpr long kRegNoMoreItems = 259;  // ERROR_NO_MORE_ITEMS
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

class IRegistry {
public:
    virtual ~IRegistry() = default;
    // RegCreateKeyA / RegOpenKeyA on HKEY_CURRENT_USER with a sub-key path.
    virtual long CreateKey(const char* path, RegKey* key) = 0;
    virtual long OpenKey(const char* path, RegKey* key) = 0;
    // RegQueryValueExA: data may be null for a size query; *size is in/out.
    virtual long QueryValue(RegKey key, const char* name, std::uint32_t* type, std::uint8_t* data,
                            std::uint32_t* size) = 0;
    // RegSetValueExA.
    virtual long SetValue(RegKey key, const char* name, std::uint32_t type,
                          const std::uint8_t* data, std::uint32_t size) = 0;
    virtual long CloseKey(RegKey key) = 0;
    // RegDeleteValueA; the driver never calls it, the settings tool does.
    virtual long DeleteValue(RegKey key, const char* name) = 0;
    // RegEnumKeyExA: the name of the index-th sub-key (0, 1, ...) of the key;
    // kRegNoMoreItems past the last. *size is in/out, in bytes with the
    // terminator. A registry that cannot enumerate has no sub-keys.
    virtual long EnumKey(RegKey key, std::uint32_t index, char* name, std::uint32_t* size) {
        (void)key;
        (void)index;
        (void)name;
        (void)size;
        return kRegNoMoreItems;
    }
};

IRegistry& Registry();
void InstallRegistry(IRegistry* registry);  // nullptr restores the real one

// ---- the diagnostic log -----------------------------------------------------
using LogFile = struct LogFileObject*;

// Opens a file for appending, made when missing. Other programs may read,
// append to and rename it meanwhile (several processes share one log).
// nullptr on failure.
LogFile OpenLogFile(const char* path);
// Appends the bytes whole (one write: lines of several writers do not mix).
bool AppendLogFile(LogFile f, const char* text, std::uint32_t size);
// The size of the file the handle holds, now.
std::uint64_t LogFileSize(LogFile f);
void CloseLogFile(LogFile f);
// Renames a file, replacing one of the new name; false when it failed.
bool RenameReplacing(const char* from, const char* to);

std::uint32_t CurrentProcessId();
std::uint32_t CurrentThreadId();
struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
LocalTime NowLocalTime();
// The calling thread's latest system error (GetLastError, errno) as one line
// of text, "error 2: ..." ; to be asked right after the call that failed.
void LastErrorText(char* text, std::uint32_t size);

// ---- the pad service: its channel and its process --------------------------
// A byte stream between the pad service and a client of the same user
// session: a named pipe on Windows, a Unix socket on POSIX. Only the user who
// runs the service can connect, and a client talks only to a service of its
// own user.
using Channel = struct ChannelObject*;
using ChannelListener = struct ChannelListenerObject*;
using InstanceLock = struct InstanceLockObject*;

constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;
constexpr std::uint32_t kAddressChars = 200;  // room for any address, with its end

// This session's service address (INKSLAB_PAD_ADDRESS when set): the pipe
// named from the session and the user, or the socket in $XDG_RUNTIME_DIR,
// else in a private folder made for the user. False when none can be made.
bool PadServiceAddress(char* out, std::uint32_t size);
// The one service of an address holds this (a named mutex, a locked file):
// nullptr while another process holds it.
InstanceLock TakeInstanceLock(const char* address);
void ReleaseInstanceLock(InstanceLock lock);

// Listens at the address (the instance lock held); nullptr on failure.
ChannelListener ListenChannel(const char* address);
// Waits up to ms for the next client of the same user; nullptr when none
// came in time (or one of another user was turned away).
Channel AcceptChannel(ChannelListener listener, std::uint32_t ms);
// From any thread: an AcceptChannel waiting now, or the next one, returns
// nullptr at once; so the accepting loop needs no periodic wake-up.
void WakeAcceptChannel(ChannelListener listener);
void CloseListener(ChannelListener listener);
// Connects to the service at the address; nullptr when none listens there,
// or when what listens is another user's.
Channel ConnectChannel(const char* address);
// Waits up to ms for bytes: how many were read (up to size), 0 when the
// time passed first, -1 once the channel is closed, broken or shut down.
int ReadChannel(Channel channel, std::uint8_t* buffer, std::uint32_t size, std::uint32_t ms);
// Writes all the bytes, waiting at most ms for room; false (and the channel
// broken from then on) when they could not all go: a peer that does not read
// never holds the writer for long.
bool WriteChannel(Channel channel, const std::uint8_t* data, std::uint32_t size, std::uint32_t ms);
// Breaks the channel from any thread: a read waiting on it returns -1 at
// once, and so does every later call. The object stays until CloseChannel.
void ShutdownChannel(Channel channel);
void CloseChannel(Channel channel);
// The process at the other end, as the system says (0 when it cannot).
std::uint32_t ChannelPeerProcess(Channel channel);

// What the service writes to a client can go through shared memory with a
// wake-up instead of the channel itself, where a read from the channel costs
// several calls to the system (named pipes under Wine). The service offers a
// ring: token names it for the client. Its writes go on the channel until
// StartChannelRing, and through the ring from then on. False where the
// system has no rings (POSIX, whose socket is cheap) or one could not be made.
constexpr std::uint32_t kRingTokenChars = 56;  // room for any token, with its end
bool OfferChannelRing(Channel channel, char* token, std::uint32_t size);
void StartChannelRing(Channel channel);
// The client takes the ring the token names: its reads come from the ring
// from then on, and the channel is watched only for its end. False when the
// token names no ring of ours.
bool JoinChannelRing(Channel channel, const char* token);

// ---- memory shared with another process of the user (the pad service's
// queues of points) -----------------------------------------------------------
using SharedBlock = struct SharedBlockObject*;
constexpr std::uint32_t kBlockTokenChars = 56;  // room for any token, with its end

// A new block of bytes, zero-filled, that only this user can take, named for
// the other process by *token; nullptr when none can be made.
SharedBlock CreateSharedBlock(std::uint32_t bytes, char* token, std::uint32_t size);
// The block that peerProcess made and named by the token, mapped here;
// nullptr when the token names no block of ours made by that process, or one
// of another size or user. The maker cannot take it away or resize it while
// it is mapped.
SharedBlock OpenSharedBlock(const char* token, std::uint32_t peerProcess, std::uint32_t bytes);
void* SharedBlockMemory(SharedBlock block);
void CloseSharedBlock(SharedBlock block);  // nullptr does nothing

// ---- messages another process posts to this process's windows ---------------
// How the messages that the pad service posts for a context reach its owner.
enum class EPeerPosts : std::uint8_t {
    kDirect,          // the service posts them to the window itself
    kThroughChannel,  // a window is this process's own object (POSIX): the
                      // service says what to post and this process posts it
    kBlocked,         // the system would drop the service's posts: the window's
                      // process runs at a higher integrity level than the
                      // service's, and the window's filter cannot be opened
};

class IPeerPosting {
public:
    virtual ~IPeerPosting() = default;
    // Lets the peer's posts of these message numbers through to the window
    // where the system filters them (ChangeWindowMessageFilterEx, looked up
    // at run time), and says how they will reach it.
    virtual EPeerPosts LetPeerPost(Window w, std::uint32_t peerProcess,
                                   const std::uint32_t* messages, std::uint32_t count) = 0;
};

IPeerPosting& PeerPosting();
void InstallPeerPosting(IPeerPosting* posting);  // nullptr restores the real one

// The process that owns the window; 0 when it names none. On POSIX a window
// is an object of this process: this process, for any window but null.
std::uint32_t WindowProcessId(Window w);

// The process of the foreground window; 0 where there is none (Linux).
std::uint32_t ForegroundProcessId();
// Starts the program with the arguments (argv[0] is the path), detached:
// nothing of the caller's (console, handles, descriptors) goes with it, and
// the caller never waits for it. False when it could not start.
bool StartDetachedProgram(const char* const* argv);
// The folder of the module that holds the driver's code (the DLL, or the
// program the library is linked into), with no separator at the end.
bool DriverModuleFolder(char* out, std::uint32_t size);
// The file name of the process's program, without its folder ("gimp.exe");
// false when the system does not say or it does not fit.
bool ProgramFileName(char* out, std::uint32_t size);
// A text value under HKEY_LOCAL_MACHINE\Software\Corvane\inkSlab, in the
// 64-bit view where there is one (what the installer writes); false where it
// is missing or there is no such store (Linux).
bool MachineSettingText(const char* name, char* out, std::uint32_t size);

#if defined(_WIN32)
// ---- the DLL's own life (Win32 only: the native library has no DLL entry) ---
// True when the process's local heap can spare a block of `bytes`.
bool LocalHeapCanSpare(std::uint32_t bytes);
// Keeps the system libraries that only the DLL brought in loaded for the
// rest of the process, so that a FreeLibrary does not unload them with it.
void HoldSystemLibraries();
// Gives back what the C++ run time linked into the DLL keeps for the whole
// module (its exception pool) and for the thread that frees the library
// (which normally outlives it): called as a FreeLibrary unloads the DLL,
// never at process exit.
void ReleaseRuntimeRecords(void* module);
#endif

}  // namespace platform
