// A scripted serial line for tests. It records every call the driver makes,
// lets a test make any step fail, and plays a script of bytes with their
// arrival times on a manual clock.
//
// Timing of ReadByte (the driver's one-byte read with a 50 ms time-out):
// - the next scripted byte whose arrival time has come is returned at once;
// - else, if the next byte arrives within the read time-out, the clock moves
//   to that byte's arrival time and the byte is returned, as a real line
//   returns a byte as soon as it is there;
// - else (no byte within the time-out, or the script is empty) the clock
//   moves by the full time-out and the read returns no byte.
// So a read comes back empty only after real silence of a full time-out,
// which is what the worker's "line fell silent" pass rests on.
// ClearErrors counts the scripted bytes whose arrival time has come, and
// ReadWaiting takes those at once without moving the clock: bytes scripted
// together arrive together.
//
// Thread-safe: the worker reads on its own thread while the test thread adds
// bytes, changes failures and inspects the record.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/hang_guard.h"
#include "support/manual_clock.h"

enum class ESerialOp {
    Open,
    GetSettings,
    SetSettings,
    SetTimeouts,
    SetQueueSizes,
    SetEventMask,
    PurgeReceive,
    SetBreak,
    // Not recorded (the worker makes one of each per pass, which would swamp
    // the record); named here so that SetFailing can make them fail.
    ClearErrors,
    ReadByte,
    ReadWaiting,
    Close,
};
const char* SerialOpName(ESerialOp op);

// One recorded call. Only the fields that belong to the operation are set.
struct SerialCall {
    ESerialOp op = ESerialOp::Open;
    bool ok = true;            // what the call returned (Open: a port)
    std::uint32_t timeMs = 0;  // manual clock when the call was made
    platform::Port port = nullptr;
    std::string name;                         // Open
    std::uint32_t dcbLengthIn = 0;            // GetSettings: DCBlength the caller set
    platform::LineSettings settings{};        // GetSettings result, SetSettings value
    bool dtr = false, rts = false;            // SetSettings: lines the flags ask for
    platform::LineTimeouts timeouts{};        // SetTimeouts
    std::uint32_t inQueue = 0, outQueue = 0;  // SetQueueSizes
    std::uint32_t mask = 0;                   // SetEventMask
    bool breakOn = false;                     // SetBreak
};

class CScriptedSerial : public platform::ISerial {
public:
    static constexpr std::uint32_t kReadTimeoutMs = 50;

    explicit CScriptedSerial(CManualClock& clock);

    // ---- platform::ISerial ----
    platform::Port Open(const char* name) override;
    bool GetSettings(platform::Port p, platform::LineSettings* s) override;
    bool SetSettings(platform::Port p, const platform::LineSettings& s) override;
    bool SetTimeouts(platform::Port p, const platform::LineTimeouts& t) override;
    bool SetQueueSizes(platform::Port p, std::uint32_t in, std::uint32_t out) override;
    bool SetEventMask(platform::Port p, std::uint32_t mask) override;
    bool PurgeReceive(platform::Port p) override;
    bool SetBreak(platform::Port p, bool on) override;
    bool ClearErrors(platform::Port p, std::uint32_t* waiting) override;
    bool ReadByte(platform::Port p, std::uint8_t* byte, std::uint32_t* count) override;
    // Takes only bytes whose arrival time has come; never moves the clock.
    bool ReadWaiting(platform::Port p, std::uint8_t* buffer, std::uint32_t size,
                     std::uint32_t* count) override;
    void Close(platform::Port p) override;
    // Granted unless another holder is scripted (SetLockHolder); a granted
    // lock is held until given back.
    bool TakeLock(const char* name, platform::PortLock* lock, std::uint32_t* holder) override;
    void ReleaseLock(platform::PortLock lock) override;

    // ---- configuration ----
    // Makes every later call of this operation fail (Open returns nullptr;
    // ReadByte returns false with no byte) until switched off again.
    void SetFailing(ESerialOp op, bool failing = true);
    // Only this name opens (others fail like a missing port); "" = any name.
    void SetOnlyPort(const std::string& name);
    // What GetSettings reports before the driver writes anything. The line
    // keeps what was last written, across closes, as a real port does.
    void SetLineSettings(const platform::LineSettings& s);
    // While the script is empty, a read first waits up to this much real
    // time for the test to add bytes, then goes on as above (0, the default:
    // never wait). Keeps a reading thread from racing the manual clock ahead
    // while a test prepares its next bytes.
    void SetIdleWaitMs(int ms);
    // Whether ClearErrors counts the bytes that wait (the default), or
    // reports none, as a line whose reader then takes every byte alone.
    void SetCountsWaiting(bool counts);
    // The first read whose next byte arrives at atMs or later comes back
    // empty once that byte has arrived, as a read that the system's own lag
    // cut short, with the byte waiting (ClearErrors counts it).
    void LagReadAt(std::uint32_t atMs);
    // Another reader (this process id) holds the port's lock from now on;
    // 0 gives it back.
    void SetLockHolder(std::uint32_t processId);

    // ---- the script ----
    // Bytes that arrive together at an absolute clock time (no earlier than
    // the last scripted arrival: the script keeps its order).
    void AddBytesAt(std::uint32_t atMs, const std::vector<std::uint8_t>& bytes);
    // Bytes that arrive delayMs after the later of now and the last scripted
    // arrival, then one every spacingMs.
    void AddBytesAfter(std::uint32_t delayMs, const std::vector<std::uint8_t>& bytes,
                       std::uint32_t spacingMs = 0);
    // Bytes the line already holds (arrived before now): a purge drops them.
    void AddPending(const std::vector<std::uint8_t>& bytes);
    std::size_t BytesLeft() const;
    // Real-time waits for the reading thread; false on time-out.
    bool WaitUntilConsumed(int timeoutMs = kHangGuardMs) const;
    bool WaitForReads(std::uint64_t totalReads, int timeoutMs = kHangGuardMs) const;
    bool WaitForOp(ESerialOp op, std::size_t occurrences = 1, int timeoutMs = kHangGuardMs) const;

    // ---- the record ----
    std::vector<SerialCall> Calls() const;
    std::vector<ESerialOp> Ops() const;
    std::size_t CountOps(ESerialOp op) const;
    void ClearRecord();
    bool IsOpen() const;  // a port handle is out
    bool Dtr() const;     // control lines as the last written settings say
    bool Rts() const;
    bool BreakOn() const;
    platform::LineSettings LineNow() const;
    std::uint64_t Reads() const;         // every ReadByte call
    std::uint64_t EmptyReads() const;    // ReadByte calls that returned no byte
    std::uint64_t WaitingReads() const;  // ReadWaiting calls that gave bytes
    std::uint64_t LaggedReads() const;   // reads LagReadAt made empty
    // Calls made with a handle that is not the open one (never expected).
    std::uint64_t BadHandleCalls() const;
    // The lock: how often it was asked for, and whether it is held now.
    std::uint64_t LockTries() const;
    bool LockHeld() const;

private:
    struct ScriptedByte {
        std::uint8_t value;
        std::uint32_t atMs;
    };

    bool Failing(ESerialOp op) const { return m_failing[static_cast<int>(op)]; }
    bool CheckPort(platform::Port p);  // counts a bad handle; needs m_mutex
    void Record(SerialCall c);         // needs m_mutex

    CManualClock& m_clock;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_failing[static_cast<int>(ESerialOp::Close) + 1] = {};
    std::string m_onlyPort;
    int m_idleWaitMs = 0;
    bool m_countsWaiting = true;
    platform::LineSettings m_line{};
    bool m_breakOn = false;
    platform::Port m_open = nullptr;
    std::uintptr_t m_nextHandle = 0x1000;
    std::deque<ScriptedByte> m_script;
    std::uint32_t m_lastArrival = 0;
    std::vector<SerialCall> m_calls;
    std::uint64_t m_reads = 0;
    std::uint64_t m_emptyReads = 0;
    std::uint64_t m_waitingReads = 0;
    std::uint32_t m_lagAtMs = 0;  // 0: no read lags
    std::uint64_t m_laggedReads = 0;
    std::uint64_t m_badHandles = 0;
    std::uint32_t m_lockHolder = 0;
    std::uint64_t m_lockTries = 0;
    bool m_lockHeld = false;
};

// Installs a serial line for the life of a scope.
class CSerialInstall {
public:
    explicit CSerialInstall(platform::ISerial* s) { platform::InstallSerial(s); }
    ~CSerialInstall() { platform::InstallSerial(nullptr); }
    CSerialInstall(const CSerialInstall&) = delete;
    CSerialInstall& operator=(const CSerialInstall&) = delete;
};
