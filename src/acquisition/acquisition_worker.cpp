#include "acquisition/acquisition_worker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "acquisition/packet_clock.h"
#include "acquisition/serial_link.h"
#include "core/api_trace.h"
#include "core/line.h"
#include "core/protocol_modes.h"
#include "decoding/sampling_step.h"
#include "platform/platform.h"
#include "platform/port_names.h"
#include "platform/services.h"

namespace {

// Indexes of the wait list; the lowest signalled one wins.
constexpr int kWaitQuit = 0;

// Bytes taken in one read of what is waiting; the port's input queue holds
// 32,000.
constexpr std::uint32_t kBurstBytes = 4096;
// A port that has gone (the pad unplugged, the device node removed) answers
// every read at once with nothing, or fails: so many such reads in a row,
// or a failed error query, and the port is taken as gone.
constexpr int kInstantEmptyReadsForGone = 16;
// A read that came back empty in less than this was not a time-out.
constexpr std::uint32_t kInstantReadMs = kPortReadTimeoutMs / 2;
// How often a port that does not open, or went away, is tried again.
constexpr std::uint32_t kReopenEveryMs = 1000;

// How long a caller waits, in 1 ms looks, for the thread to take its
// request or to end (about 10 s) before it goes on without.
constexpr int kWaitPolls = 10000;
// The first looks for a thread's end only give way to it.
constexpr int kYieldPolls = 100;

}  // namespace

// The thread's own state: created when the thread starts, gone when it ends.
class CWorkerLoop {
public:
    explicit CWorkerLoop(CAcquisitionWorker* worker)
        : m_w(*worker), m_settings(worker->m_settings), m_sink(*worker->m_sink) {
        SelectMode();
    }

    void Run() {
        for (;;) {
            // While bytes flow (the latest read gave one, or bytes that
            // arrived together are being handed over one at a time as if
            // each had been read alone), the events are looked at before the
            // next byte only when a request has been posted since the last
            // look, or a linger has run out: without either the wait would
            // find the run event alone. An empty read always goes through
            // the wait.
            if (m_bStreaming && !m_w.TakeRequestPosted() && !LingerOver()) {
                ReadStep();
                continue;
            }
            const int signalled =
                platform::WaitAny(m_w.m_hQuitEvent, m_w.m_hStopEvent, m_w.m_hRunEvent);
            if (signalled < kWaitQuit) {
                ReadStep();
                continue;
            }
            const CAcquisitionWorker::Demand demand = m_w.TakeDemand();
            if (demand.quit) {
                OnQuit(demand);
                return;
            }
            if (demand.run)
                OnRun(demand);
            else
                OnNoRun(demand);
        }
    }

private:
    // The protocol mode's decoder and the time-stamp step of its pad.
    void SelectMode() {
        m_step.SelectMode(m_settings.nProtocolMode, m_settings.nPressureThreshold,
                          m_w.m_shortDecoder, m_w.m_longDecoder);
        m_nStepHalfMs = ProtocolModeOf(m_settings.nProtocolMode).stampStepHalfMs;
    }

    // The step with the shared pen state loaded; Apply stores it back where
    // the pen changes.
    CSamplingStep& Step() {
        m_step.SetPenUp(m_w.m_bPenUp.load());
        return m_step;
    }

    void Apply(SamplingOutcome outcome) {
        switch (outcome.pen) {
            case PenChange::kDown: {
                const EStrokePoint where =
                    outcome.enterProximity ? EStrokePoint::kStrokeStart : EStrokePoint::kStrokeMove;
                std::unique_ptr<CLine> point = outcome.TakePoint();
                m_w.m_bPenUp.store(m_step.PenUp());
                Deliver(std::move(point), where);
                break;
            }
            case PenChange::kUp:
                Deliver(outcome.TakePoint(), EStrokePoint::kStrokeEnd);
                m_w.m_bPenUp.store(m_step.PenUp());
                break;
            case PenChange::kNone: break;
        }
    }

    void Deliver(std::unique_ptr<CLine> point, EStrokePoint where) {
        point->m_time = m_w.m_stamps.NextTimestamp(m_nStepHalfMs);
        point->TracePoint();
        m_sink.OnPoint(std::move(point), where);
    }

    void DiscardBuffered() {
        m_nNext = m_nBuffered = 0;
        m_bStreaming = false;
    }

    void CloseAndDiscard() {
        ClosePort(&m_hPort);
        GiveBackLock();
        DiscardBuffered();
        m_nLingerSerial = 0;
    }

    void ReportPort(EPortState state, const std::string& reason = {}, std::uint32_t holder = 0) {
        PortReport port;
        port.state = state;
        port.holder = holder;
        reason.copy(port.reason.data(), port.reason.size() - 1);
        m_w.Report(port);
    }

    // One reader per port: the session's lock of the port before it is
    // opened. A port another reader holds is tried again as one that does
    // not open; the log names the holder once for each new one.
    bool TakeLock() {
        // Settings that name no port open nothing: there is no lock to take.
        if (m_settings.nPortNumber < 1 || m_settings.nPortNumber > platform::kMaxPortNumber)
            return true;
        char name[16];
        std::snprintf(name, sizeof name, "COM%d", static_cast<int>(m_settings.nPortNumber));
        std::uint32_t holder = 0;
        if (platform::Serial().TakeLock(name, &m_portLock, &holder)) {
            m_bHolderNoted = false;
            return true;
        }
        if (TraceOn() && (!m_bHolderNoted || holder != m_nHolderNoted)) {
            char who[48] = "a process that cannot be told";
            if (holder != 0) std::snprintf(who, sizeof who, "process %u", holder);
            TraceLine(
                "port %s is held by %s, another reader of the pad: tried again about once "
                "a second",
                name, who);
        }
        m_bHolderNoted = true;
        m_nHolderNoted = holder;
        ReportPort(EPortState::kHeld, {}, holder);
        return false;
    }

    void GiveBackLock() {
        platform::Serial().ReleaseLock(m_portLock);
        m_portLock = nullptr;
    }

    void FeedBufferedByte() { Apply(Step().OnByte(m_buffer[m_nNext++])); }

    void OnQuit(const CAcquisitionWorker::Demand& demand) {
        CloseAndDiscard();
        ReportPort(EPortState::kClosed);
        m_sink.OnPenEvent(EPenEvent::kStrokeCut);
        m_w.Acknowledge(demand.serial);
    }

    // No run stands: a port held for a linger is read on until it runs
    // out; otherwise it closes now (a stroke under way is cut; the pen
    // state itself survives, so the next stroke posts no enter).
    void OnNoRun(const CAcquisitionWorker::Demand& demand) {
        if (m_hPort != nullptr && demand.lingerMs > 0) {
            if (m_nLingerSerial != demand.serial) {
                m_nLingerSerial = demand.serial;
                m_nLingerMs = demand.lingerMs;
                m_nLingerSinceMs = platform::Clock().NowMs();
            }
            m_w.Acknowledge(demand.serial);
            if (!LingerOver()) {
                ReadStep();
                return;
            }
        }
        const bool wasOpen = m_hPort != nullptr;
        CloseAndDiscard();
        ReportPort(EPortState::kClosed);
        m_bRetryOpen = false;
        m_bPortGone = false;
        m_w.ResetRunUnlessAskedSince(demand.serial);
        if (wasOpen) m_sink.OnPenEvent(EPenEvent::kStrokeCut);
        m_w.Acknowledge(demand.serial);
        Apply(Step().OnIdle());
    }

    bool LingerOver() const {
        return m_nLingerSerial != 0 && platform::Clock().NowMs() - m_nLingerSinceMs >= m_nLingerMs;
    }

    void OnRun(const CAcquisitionWorker::Demand& demand) {
        m_nLingerSerial = 0;
        // Taken before any open, which takes 200 ms or more: a failed open
        // is never reported to the caller.
        m_w.Acknowledge(demand.serial);
        if (m_hPort == nullptr) {
            if (m_bRetryOpen) {
                RetryOpen();
                return;
            }
            if (!OpenForRun()) {
                NoteOpenFailed();
                return;
            }
        }
        ReadStep();
    }

    void NoteOpenFailed() {
        m_bRetryOpen = true;
        m_nLastTryMs = platform::Clock().NowMs();
        Apply(Step().OnIdle());
    }

    // The open of a run: the port, then the line purged and the averaging
    // started afresh.
    bool OpenForRun() {
        if (!TakeLock()) return false;
        // OpenPort gives the resolution back when it fails, ClosePort
        // when the port closes.
        platform::Clock().BeginPeriod();
        SelectMode();
        m_nInstantEmptyReads = 0;
        ReportPort(EPortState::kOpening);
        m_w.SetOpening(true);
        std::string why;
        m_hPort = OpenPort(m_settings, m_w.m_hQuitEvent, m_w.m_hStopEvent, &why);
        m_w.SetOpening(false);
        if (m_hPort == nullptr) {
            GiveBackLock();
            ReportPort(EPortState::kNotOpening, why);
            return false;
        }
        m_bBytesSeen = false;
        ReportPort(EPortState::kSilent);
        // OpenPort purged the line before its pause already; this second
        // purge, after the pause and the break pulses, is kept on purpose:
        // what the pad sent while it woke up is dropped too.
        platform::ISerial& serial = platform::Serial();
        if (!serial.PurgeReceive(m_hPort)) (void)serial.ClearErrors(m_hPort, nullptr);
        m_step.ResetFilter(m_settings.nSumLen);
        return true;
    }

    // The run stands while the port does not open: about once a second the
    // same open as a run's is tried. The pause before each try gives way
    // at once to any request, which is taken and the pause resumed.
    void RetryOpen() {
        platform::IClock& clock = platform::Clock();
        const std::uint32_t since = clock.NowMs() - m_nLastTryMs;
        if (since < kReopenEveryMs &&
            clock.PauseUnless(kReopenEveryMs - since, m_w.m_hQuitEvent, m_w.m_hRequestEvent))
            return;
        if (!OpenForRun()) {
            NoteOpenFailed();
            return;
        }
        m_bRetryOpen = false;
        if (m_bPortGone) {
            m_bPortGone = false;
            if (TraceOn()) TraceLine("port back");
            m_sink.OnPenEvent(EPenEvent::kPadBack);
        }
    }

    // The pad went away: the stroke under way ends as a silence would end it
    // (its pen-up point), and the port is closed until it can be opened
    // again.
    void OnPortGone() {
        if (TraceOn()) TraceLine("port lost: tried again about once a second");
        CloseAndDiscard();
        ReportPort(EPortState::kNotOpening, "the port went away");
        m_bRetryOpen = true;
        m_bPortGone = true;
        m_nLastTryMs = platform::Clock().NowMs();
        Apply(Step().OnSilence());
        Apply(Step().OnLineLost());
        m_sink.OnPenEvent(EPenEvent::kPadGone);
    }

    void ReadStep() {
        if (m_nNext < m_nBuffered) {
            FeedBufferedByte();
            return;
        }
        platform::ISerial& serial = platform::Serial();
        platform::IClock& clock = platform::Clock();
        std::uint8_t byte = 0;
        std::uint32_t count = 0;
        std::uint32_t waiting = 0;
        // Reached without an open port only when the wait itself failed;
        // that reads as a failed read.
        bool ok = false;
        bool errorsCleared = true;
        const std::uint32_t start = clock.NowMs();
        if (m_hPort != nullptr) {
            ok = serial.ReadByte(m_hPort, &byte, &count);
            errorsCleared = serial.ClearErrors(m_hPort, &waiting);
        }
        m_bStreaming = ok && count == 1;
        if (m_bStreaming) {
            m_nInstantEmptyReads = 0;
            m_bLagForgiven = false;
            if (!m_bBytesSeen) {
                m_bBytesSeen = true;
                ReportPort(EPortState::kPadAnswers);
            }
            Apply(Step().OnByte(byte));
            // What arrived with it comes in one more read; a read that fails
            // leaves it for the next one-byte reads.
            std::uint32_t got = 0;
            if (waiting > 0 &&
                serial.ReadWaiting(m_hPort, m_buffer, std::min(waiting, kBurstBytes), &got)) {
                m_nNext = 0;
                m_nBuffered = got;
            }
            return;
        }
        if (m_hPort != nullptr) {
            const bool instant = clock.NowMs() - start < kInstantReadMs;
            m_nInstantEmptyReads = instant ? m_nInstantEmptyReads + 1 : 0;
            if (!errorsCleared || m_nInstantEmptyReads >= kInstantEmptyReadsForGone) {
                OnPortGone();
                return;
            }
        }
        clock.Sleep(1);
        // An empty read with bytes already waiting was cut short by the
        // system's own lag (a loaded machine), not by the read time-out's
        // silence: the stroke goes on, and the next read takes them. Only
        // once in a row: a line that keeps saying so is silent after all.
        if (ok && waiting > 0 && !m_bLagForgiven) {
            m_bLagForgiven = true;
            return;
        }
        Apply(Step().OnSilence());
    }

    CAcquisitionWorker& m_w;
    const DriverState& m_settings;
    IPointSink& m_sink;
    platform::Port m_hPort = nullptr;
    // The port's lock, held while the port is open (null also when the
    // system has none to give).
    platform::PortLock m_portLock = nullptr;
    // The holder the log last named, while the lock is held by another.
    bool m_bHolderNoted = false;
    std::uint32_t m_nHolderNoted = 0;
    bool m_bBytesSeen = false;    // a byte has arrived since the port opened
    bool m_bLagForgiven = false;  // the last empty read was taken for the system's lag
    CSamplingStep m_step;
    std::uint32_t m_nStepHalfMs = 0;
    // What the latest read of waiting bytes gave, and the next to hand over.
    std::uint8_t m_buffer[kBurstBytes];
    std::uint32_t m_nBuffered = 0;
    std::uint32_t m_nNext = 0;
    bool m_bStreaming = false;  // the port is open and the latest read gave a byte
    int m_nInstantEmptyReads = 0;
    bool m_bRetryOpen = false;  // the run stands, the port is to be opened again
    bool m_bPortGone = false;   // ... because it went away (not: it never opened)
    std::uint32_t m_nLastTryMs = 0;
    // The stop whose linger holds the port (0: none), its length and start.
    std::uint64_t m_nLingerSerial = 0;
    std::uint32_t m_nLingerMs = 0;
    std::uint32_t m_nLingerSinceMs = 0;
};

CAcquisitionWorker::CAcquisitionWorker(const DriverState& settings,
                                       const BYTE deviceKey[kKeyLength])
    : m_settings(settings),
      m_longDecoder(deviceKey),
      m_hRequestEvent(platform::CreateManualResetEvent()),
      m_hRunEvent(platform::CreateManualResetEvent()),
      m_hStopEvent(platform::CreateManualResetEvent()),
      m_hQuitEvent(platform::CreateManualResetEvent()),
      m_hTakenEvent(platform::CreateManualResetEvent()),
      m_callerLock(platform::CreateLock()),
      m_stateLock(platform::CreateLock()) {}

CAcquisitionWorker::~CAcquisitionWorker() {
    End();
    for (platform::Event e :
         {m_hRequestEvent, m_hRunEvent, m_hStopEvent, m_hQuitEvent, m_hTakenEvent})
        if (e) platform::CloseEvent(e);
    platform::DestroyLock(m_stateLock);
    platform::DestroyLock(m_callerLock);
}

bool CAcquisitionWorker::HasEvents() const {
    return m_hRequestEvent && m_hRunEvent && m_hStopEvent && m_hQuitEvent && m_hTakenEvent;
}

unsigned CAcquisitionWorker::ThreadProc(void* self) {
    CWorkerLoop loop(static_cast<CAcquisitionWorker*>(self));
    loop.Run();
    // The quit request has closed the port already.
    return 0;
}

IPointSource::EStart CAcquisitionWorker::Start(IPointSink* sink) {
    platform::LockGuard caller(m_callerLock);
    if (m_thread.load() != nullptr) return EStart::kAlreadyStarted;
    if (!HasEvents()) return EStart::kFailed;
    {
        platform::LockGuard state(m_stateLock);
        m_bWantRun = false;
        m_nLingerMs = 0;
        m_bQuit = false;
        m_nTaken = m_nAsked;
    }
    m_sink = sink;
    platform::Thread thread = platform::StartThread(&CAcquisitionWorker::ThreadProc, this);
    m_thread.store(thread);
    return thread ? EStart::kStarted : EStart::kFailed;
}

void CAcquisitionWorker::Run() { Ask(true, 0); }

void CAcquisitionWorker::Stop(std::uint32_t lingerMs) { Ask(false, lingerMs); }

void CAcquisitionWorker::Ask(bool run, std::uint32_t lingerMs) {
    platform::LockGuard caller(m_callerLock);
    platform::Thread thread = m_thread.load();
    if (thread == nullptr) return;
    std::uint64_t serial = 0;
    bool wait = true;
    {
        platform::LockGuard state(m_stateLock);
        m_bWantRun = run;
        m_nLingerMs = run ? 0 : lingerMs;
        serial = ++m_nAsked;
        platform::SetEvent(m_hRequestEvent);
        if (run) {
            platform::SetEvent(m_hRunEvent);
        } else if (lingerMs == 0) {
            platform::ResetEvent(m_hRunEvent);
            platform::SetEvent(m_hStopEvent);
        }
        // A stop that lets the port linger keeps the thread reading (the
        // request event alone wakes it) and does not cut an open short; it
        // is answered at once, as is a run while the thread is opening the
        // port for the run before: neither waits for a port open.
        wait = lingerMs == 0 && !(run && m_bOpening);
    }
    m_bRequestPosted.store(true);
    if (!wait) return;
    // Keeps the thread at time-critical priority while the caller waits, so
    // that it runs at once even when both share one processor.
    bool raised = false;
    int noted = platform::kPriorityNormal;
    if (platform::IsThreadRunning(thread)) {
        noted = platform::GetThreadPriority(thread);
        platform::SetThreadPriority(thread, platform::kPriorityTimeCritical);
        raised = true;
    }
    WaitTaken(thread, serial);
    if (raised && platform::IsThreadRunning(thread)) platform::SetThreadPriority(thread, noted);
}

void CAcquisitionWorker::WaitTaken(platform::Thread thread, std::uint64_t serial) {
    // Real time, whatever clock is installed: this waits for a real thread.
    // The thread takes a request within one read time-out (50 ms), or as a
    // port open's pause gives way; the bound answers a thread that cannot.
    for (int i = 0; i < kWaitPolls; ++i) {
        {
            // Reset before the look: a taking after it sets the event again.
            platform::LockGuard state(m_stateLock);
            platform::ResetEvent(m_hTakenEvent);
            if (m_nTaken >= serial) return;
        }
        if (!platform::IsThreadRunning(thread)) return;
        platform::WaitEitherFor(m_hTakenEvent, nullptr, 1);
    }
}

void CAcquisitionWorker::End() {
    platform::LockGuard caller(m_callerLock);
    platform::Thread thread = m_thread.load();
    if (thread == nullptr) return;
    std::uint64_t serial = 0;
    {
        platform::LockGuard state(m_stateLock);
        m_bQuit = true;
        serial = ++m_nAsked;
        platform::SetEvent(m_hRequestEvent);
        platform::SetEvent(m_hQuitEvent);
    }
    m_bRequestPosted.store(true);
    // Left raised: the thread is about to end.
    platform::SetThreadPriority(thread, platform::kPriorityTimeCritical);
    // It takes the quit as its last act; its end follows at once.
    WaitTaken(thread, serial);
    bool ended = !platform::IsThreadRunning(thread);
    for (int i = 0; i < kWaitPolls && !ended; ++i) {
        platform::RealClock().Sleep(i < kYieldPolls ? 0 : 1);
        ended = !platform::IsThreadRunning(thread);
    }
    // A port the thread still held stays open.
    if (!ended) platform::TerminateThread(thread);
    {
        // No request outlives the thread: a run left set would make the
        // next thread open the port before it is asked to.
        platform::LockGuard state(m_stateLock);
        m_bQuit = false;
        m_bWantRun = false;
        m_nLingerMs = 0;
        m_nTaken = m_nAsked;
        for (platform::Event e : {m_hRequestEvent, m_hRunEvent, m_hStopEvent, m_hQuitEvent})
            platform::ResetEvent(e);
    }
    m_bRequestPosted.store(false);
    platform::CloseThread(thread);
    m_thread.store(nullptr);
}

CAcquisitionWorker::Demand CAcquisitionWorker::TakeDemand() {
    platform::LockGuard state(m_stateLock);
    const Demand demand{m_bQuit, m_bWantRun, m_nLingerMs, m_nAsked};
    platform::ResetEvent(m_hRequestEvent);
    platform::ResetEvent(m_hStopEvent);
    if (demand.quit) platform::ResetEvent(m_hQuitEvent);
    return demand;
}

void CAcquisitionWorker::Acknowledge(std::uint64_t serial) {
    platform::LockGuard state(m_stateLock);
    if (serial > m_nTaken) m_nTaken = serial;
    platform::SetEvent(m_hTakenEvent);
}

void CAcquisitionWorker::SetOpening(bool opening) {
    platform::LockGuard state(m_stateLock);
    m_bOpening = opening;
}

void CAcquisitionWorker::Report(const PortReport& port) {
    platform::LockGuard state(m_stateLock);
    m_port = port;
}

PortReport CAcquisitionWorker::Port() const {
    platform::LockGuard state(m_stateLock);
    return m_port;
}

void CAcquisitionWorker::ResetRunUnlessAskedSince(std::uint64_t serial) {
    platform::LockGuard state(m_stateLock);
    if (m_nAsked == serial && !m_bWantRun) platform::ResetEvent(m_hRunEvent);
}

bool CAcquisitionWorker::TakeRequestPosted() {
    // Only the thread clears the flag, so a plain look first keeps the byte
    // path free of a locked write while no request has come.
    return m_bRequestPosted.load(std::memory_order_relaxed) && m_bRequestPosted.exchange(false);
}
