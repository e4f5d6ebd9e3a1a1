#include "support/fake_serial.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr std::uint32_t kDtrControlEnable = 1;
constexpr std::uint32_t kRtsControlEnable = 1;

// The control setting is a two-bit field, so it is masked with 3 and compared whole. Field values
// 2 and 3 read as off, although 3 has the enable bit set.
bool DtrOf(std::uint32_t flags) {
    return ((flags >> platform::kFlagDtrControlShift) & 3) == kDtrControlEnable;
}
bool RtsOf(std::uint32_t flags) {
    return ((flags >> platform::kFlagRtsControlShift) & 3) == kRtsControlEnable;
}
}  // namespace

const char* SerialOpName(ESerialOp op) {
    switch (op) {
        case ESerialOp::Open: return "Open";
        case ESerialOp::GetSettings: return "GetSettings";
        case ESerialOp::SetSettings: return "SetSettings";
        case ESerialOp::SetTimeouts: return "SetTimeouts";
        case ESerialOp::SetQueueSizes: return "SetQueueSizes";
        case ESerialOp::SetEventMask: return "SetEventMask";
        case ESerialOp::PurgeReceive: return "PurgeReceive";
        case ESerialOp::SetBreak: return "SetBreak";
        case ESerialOp::ClearErrors: return "ClearErrors";
        case ESerialOp::ReadByte: return "ReadByte";
        case ESerialOp::ReadWaiting: return "ReadWaiting";
        case ESerialOp::Close: return "Close";
    }
    return "?";
}

// The clock is held by reference and must outlive this object.
CScriptedSerial::CScriptedSerial(CManualClock& clock) : m_clock(clock) {
    // A port as a system leaves it: 9600 8N1, binary, control lines off.
    m_line.dcbLength = sizeof(platform::LineSettings);
    m_line.baudRate = 9600;
    m_line.flags = platform::kFlagBinary;
    m_line.xonLim = 2048;
    m_line.xoffLim = 512;
    m_line.byteSize = 8;
    m_line.xonChar = 0x11;
    m_line.xoffChar = 0x13;
}

// Has a side effect: a mismatch is counted. Callers put it first in their && chains so that a bad
// handle is counted even when the operation is also set to fail. The null test matters while no
// port is open, when m_open is null too and a null handle would otherwise match.
bool CScriptedSerial::CheckPort(platform::Port p) {
    if (p != nullptr && p == m_open) return true;
    ++m_badHandles;
    return false;
}

// Stamps the call under the caller's lock, so the order of the record is the order in which calls
// got the mutex. The notify is what wakes WaitForOp, and also WaitUntilConsumed after a purge.
void CScriptedSerial::Record(SerialCall c) {
    c.timeMs = m_clock.NowMs();
    m_calls.push_back(std::move(c));
    m_changed.notify_all();
}

// Failed attempts are recorded too, with the name asked for and a null port. Line settings and
// script are left alone, so bytes scripted before the open are still there after it.
platform::Port CScriptedSerial::Open(const char* name) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::Open;
    c.name = name ? name : "";
    // A port that is already out is held: no sharing.
    bool ok = !Failing(ESerialOp::Open) && m_open == nullptr &&
              (m_onlyPort.empty() || m_onlyPort == c.name);
    if (ok) {
        // Handles are made-up numbers that are never dereferenced. The first is 0x1000 and the
        // next 0x1010, so a handle kept from before a close does not match the port opened after
        // it.
        m_open = reinterpret_cast<platform::Port>(m_nextHandle);
        m_nextHandle += 0x10;
    }
    c.ok = ok;
    c.port = ok ? m_open : nullptr;
    Record(c);
    return c.port;
}

bool CScriptedSerial::GetSettings(platform::Port p, platform::LineSettings* s) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::GetSettings;
    c.port = p;
    // Must be read before the success path overwrites *s with m_line, or the length the caller
    // passed in would be lost.
    c.dcbLengthIn = s ? s->dcbLength : 0;
    c.ok = CheckPort(p) && s != nullptr && !Failing(ESerialOp::GetSettings);
    if (c.ok) {
        *s = m_line;
        c.settings = m_line;
    }
    Record(c);
    return c.ok;
}

bool CScriptedSerial::SetSettings(platform::Port p, const platform::LineSettings& s) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::SetSettings;
    c.port = p;
    // The requested settings and control lines are recorded even if the call is refused. Only a
    // successful call reaches m_line, which Dtr, Rts and LineNow report from.
    c.settings = s;
    c.dtr = DtrOf(s.flags);
    c.rts = RtsOf(s.flags);
    c.ok = CheckPort(p) && !Failing(ESerialOp::SetSettings);
    if (c.ok) m_line = s;
    Record(c);
    return c.ok;
}

// The values are only recorded. ReadByte keeps using kReadTimeoutMs whatever is set here.
bool CScriptedSerial::SetTimeouts(platform::Port p, const platform::LineTimeouts& t) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::SetTimeouts;
    c.port = p;
    c.timeouts = t;
    c.ok = CheckPort(p) && !Failing(ESerialOp::SetTimeouts);
    Record(c);
    return c.ok;
}

bool CScriptedSerial::SetQueueSizes(platform::Port p, std::uint32_t in, std::uint32_t out) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::SetQueueSizes;
    c.port = p;
    c.inQueue = in;
    c.outQueue = out;
    c.ok = CheckPort(p) && !Failing(ESerialOp::SetQueueSizes);
    Record(c);
    return c.ok;
}

bool CScriptedSerial::SetEventMask(platform::Port p, std::uint32_t mask) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::SetEventMask;
    c.port = p;
    c.mask = mask;
    c.ok = CheckPort(p) && !Failing(ESerialOp::SetEventMask);
    Record(c);
    return c.ok;
}

// Bytes due later survive: with the clock at 100 and bytes at 90, 100 and 120, only the one at 120
// stays. m_lastArrival is not moved back.
bool CScriptedSerial::PurgeReceive(platform::Port p) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::PurgeReceive;
    c.port = p;
    c.ok = CheckPort(p) && !Failing(ESerialOp::PurgeReceive);
    if (c.ok) {
        // Whatever has arrived so far is in the receive buffer: gone.
        std::uint32_t now = m_clock.NowMs();
        while (!m_script.empty() && m_script.front().atMs <= now) m_script.pop_front();
    }
    Record(c);
    return c.ok;
}

bool CScriptedSerial::SetBreak(platform::Port p, bool on) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::SetBreak;
    c.port = p;
    c.breakOn = on;
    c.ok = CheckPort(p) && !Failing(ESerialOp::SetBreak);
    if (c.ok) m_breakOn = on;
    Record(c);
    return c.ok;
}

bool CScriptedSerial::ClearErrors(platform::Port p, std::uint32_t* waiting) {
    std::lock_guard<std::mutex> g(m_mutex);
    const bool ok = CheckPort(p) && !Failing(ESerialOp::ClearErrors);
    // The count is optional. It is zeroed before anything else, so a failed call reports 0 and not
    // a stale value.
    if (waiting) {
        *waiting = 0;
        const std::uint32_t now = m_clock.NowMs();
        for (const ScriptedByte& b : m_script) {
            // Stopping at the first byte not yet due is enough because the script is in arrival
            // order.
            if (!ok || !m_countsWaiting || b.atMs > now) break;
            ++*waiting;
        }
    }
    m_changed.notify_all();
    return ok;
}

bool CScriptedSerial::ReadWaiting(platform::Port p, std::uint8_t* buffer, std::uint32_t size,
                                  std::uint32_t* count) {
    std::lock_guard<std::mutex> g(m_mutex);
    // Zeroed before the checks, so a refused call leaves no old count behind.
    if (count) *count = 0;
    const bool ok =
        CheckPort(p) && buffer != nullptr && count != nullptr && !Failing(ESerialOp::ReadWaiting);
    if (ok) {
        const std::uint32_t now = m_clock.NowMs();
        // Stops at a full buffer, an empty script or a byte still to come. Finding nothing is
        // still a success, with a count of 0.
        while (*count < size && !m_script.empty() && m_script.front().atMs <= now) {
            buffer[(*count)++] = m_script.front().value;
            m_script.pop_front();
        }
        if (*count > 0) ++m_waitingReads;
    }
    m_changed.notify_all();
    return ok;
}

bool CScriptedSerial::ReadByte(platform::Port p, std::uint8_t* byte, std::uint32_t* count) {
    std::unique_lock<std::mutex> g(m_mutex);
    if (m_idleWaitMs > 0 && m_script.empty()) {
        m_changed.wait_for(g, std::chrono::milliseconds(m_idleWaitMs),
                           [&] { return !m_script.empty(); });
    }
    ++m_reads;
    if (count) *count = 0;
    const bool ok =
        CheckPort(p) && byte != nullptr && count != nullptr && !Failing(ESerialOp::ReadByte);
    if (ok) {
        std::uint32_t now = m_clock.NowMs();
        const bool due = !m_script.empty() && m_script.front().atMs <= now + kReadTimeoutMs;
        if (due && m_lagAtMs != 0 && m_script.front().atMs >= m_lagAtMs) {
            if (m_script.front().atMs > now) m_clock.Advance(m_script.front().atMs - now);
            m_lagAtMs = 0;
            ++m_laggedReads;
        } else if (due) {
            // Relative, so that a test thread moving the clock at the same
            // time never sees it go back.
            if (m_script.front().atMs > now) m_clock.Advance(m_script.front().atMs - now);
            *byte = m_script.front().value;
            *count = 1;
            m_script.pop_front();
        } else {
            m_clock.Advance(kReadTimeoutMs);
        }
    }
    if (!ok || *count == 0) ++m_emptyReads;
    m_changed.notify_all();
    return ok;
}

void CScriptedSerial::LagReadAt(std::uint32_t atMs) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_lagAtMs = atMs;
}

std::uint64_t CScriptedSerial::LaggedReads() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_laggedReads;
}

// Break ends with the port, while m_line and the script carry over to the next open. A close with
// a wrong handle is recorded as not ok and changes nothing.
void CScriptedSerial::Close(platform::Port p) {
    std::lock_guard<std::mutex> g(m_mutex);
    SerialCall c;
    c.op = ESerialOp::Close;
    c.port = p;
    c.ok = CheckPort(p);
    if (c.ok) {
        m_open = nullptr;
        m_breakOn = false;
    }
    Record(c);
}

void CScriptedSerial::SetFailing(ESerialOp op, bool failing) {
    std::lock_guard<std::mutex> g(m_mutex);
    // The operation is used as an index. The array is sized from Close, so Close must stay the
    // last enumerator.
    m_failing[static_cast<int>(op)] = failing;
}

void CScriptedSerial::SetOnlyPort(const std::string& name) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_onlyPort = name;
}

// Unlike SetSettings this needs no handle, ignores the failure switch and leaves no record.
void CScriptedSerial::SetLineSettings(const platform::LineSettings& s) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_line = s;
}

// Takes effect from the next ReadByte; a read already waiting keeps the time it started with.
void CScriptedSerial::SetIdleWaitMs(int ms) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_idleWaitMs = ms;
}

void CScriptedSerial::SetCountsWaiting(bool counts) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_countsWaiting = counts;
}

// With the last arrival at 200, bytes asked for at 150 are stamped 200. An empty list leaves the
// last arrival as it was.
void CScriptedSerial::AddBytesAt(std::uint32_t atMs, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> g(m_mutex);
    // Arrival order is the script order: a time earlier than the last
    // arrival is taken as "together with it".
    std::uint32_t at = std::max(atMs, m_lastArrival);
    for (std::uint8_t b : bytes) m_script.push_back({b, at});
    if (!bytes.empty()) m_lastArrival = at;
    m_changed.notify_all();
}

void CScriptedSerial::AddBytesAfter(std::uint32_t delayMs, const std::vector<std::uint8_t>& bytes,
                                    std::uint32_t spacingMs) {
    std::lock_guard<std::mutex> g(m_mutex);
    // With the clock at 100, the last arrival at 120, a delay of 30 and a spacing of 10, three
    // bytes get 150, 160 and 170. The next addition then counts from 170.
    std::uint32_t at = std::max(m_clock.NowMs(), m_lastArrival) + delayMs;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) at += spacingMs;
        m_script.push_back({bytes[i], at});
    }
    if (!bytes.empty()) m_lastArrival = at;
    m_changed.notify_all();
}

void CScriptedSerial::AddPending(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> g(m_mutex);
    // When nothing is scripted later than now, the stamp is the current time, which the purge and
    // the reads already treat as arrived.
    std::uint32_t at = std::max(m_clock.NowMs(), m_lastArrival);
    for (std::uint8_t b : bytes) m_script.push_back({b, at});
    if (!bytes.empty()) m_lastArrival = at;
    m_changed.notify_all();
}

std::size_t CScriptedSerial::BytesLeft() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_script.size();
}

// True at once if the script is already empty. Bytes dropped by a purge count as consumed.
bool CScriptedSerial::WaitUntilConsumed(int timeoutMs) const {
    std::unique_lock<std::mutex> lk(m_mutex);
    return m_changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_script.empty(); });
}

// The total runs from construction and ClearRecord does not reset it, so to wait for further reads
// add to the value of Reads().
bool CScriptedSerial::WaitForReads(std::uint64_t totalReads, int timeoutMs) const {
    std::unique_lock<std::mutex> lk(m_mutex);
    return m_changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_reads >= totalReads; });
}

// Counts what is in the record now, including failed calls and calls made before the wait began.
// ClearRecord starts the count again from zero. ClearErrors, ReadByte and ReadWaiting are not
// recorded, so they cannot be waited for this way.
bool CScriptedSerial::WaitForOp(ESerialOp op, std::size_t occurrences, int timeoutMs) const {
    std::unique_lock<std::mutex> lk(m_mutex);
    return m_changed.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<std::size_t>(
                   std::count_if(m_calls.begin(), m_calls.end(),
                                 [&](const SerialCall& c) { return c.op == op; })) >= occurrences;
    });
}

// Returns a copy, so the caller can walk it while the reading thread goes on recording.
std::vector<SerialCall> CScriptedSerial::Calls() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_calls;
}

std::vector<ESerialOp> CScriptedSerial::Ops() const {
    std::lock_guard<std::mutex> g(m_mutex);
    std::vector<ESerialOp> ops;
    ops.reserve(m_calls.size());
    for (const SerialCall& c : m_calls) ops.push_back(c.op);
    return ops;
}

std::size_t CScriptedSerial::CountOps(ESerialOp op) const {
    std::lock_guard<std::mutex> g(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_calls.begin(), m_calls.end(),
                                                  [&](const SerialCall& c) { return c.op == op; }));
}

// Empties only the list of calls; the read and bad-handle counters and the line state stay.
void CScriptedSerial::ClearRecord() {
    std::lock_guard<std::mutex> g(m_mutex);
    m_calls.clear();
}

bool CScriptedSerial::IsOpen() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_open != nullptr;
}

// Worked out from the stored settings, so the answer does not change when the port closes.
bool CScriptedSerial::Dtr() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return DtrOf(m_line.flags);
}

bool CScriptedSerial::Rts() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return RtsOf(m_line.flags);
}

bool CScriptedSerial::BreakOn() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_breakOn;
}

platform::LineSettings CScriptedSerial::LineNow() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_line;
}

std::uint64_t CScriptedSerial::Reads() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_reads;
}

std::uint64_t CScriptedSerial::EmptyReads() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_emptyReads;
}

std::uint64_t CScriptedSerial::WaitingReads() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_waitingReads;
}

std::uint64_t CScriptedSerial::BadHandleCalls() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_badHandles;
}

bool CScriptedSerial::TakeLock(const char*, platform::PortLock* lock, std::uint32_t* holder) {
    std::lock_guard<std::mutex> g(m_mutex);
    ++m_lockTries;
    *lock = nullptr;
    *holder = m_lockHolder;
    if (m_lockHolder != 0) return false;
    // The one lock this line has; the object behind the handle is never used.
    *lock = reinterpret_cast<platform::PortLock>(this);
    m_lockHeld = true;
    m_changed.notify_all();
    return true;
}

void CScriptedSerial::ReleaseLock(platform::PortLock lock) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (lock == reinterpret_cast<platform::PortLock>(this)) m_lockHeld = false;
}

void CScriptedSerial::SetLockHolder(std::uint32_t processId) {
    std::lock_guard<std::mutex> g(m_mutex);
    m_lockHolder = processId;
}

std::uint64_t CScriptedSerial::LockTries() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_lockTries;
}

bool CScriptedSerial::LockHeld() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_lockHeld;
}
