#include "acquisition/acquisition_worker.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "acquisition/packet_clock.h"
#include "acquisition/serial_link.h"
#include "core/api_trace.h"
#include "core/context_messages.h"
#include "core/driver_state.h"
#include "core/line.h"
#include "core/line_list.h"
#include "core/profile.h"
#include "core/protocol_modes.h"
#include "decoding/decoder_instances.h"
#include "decoding/sampling_step.h"
#include "platform/platform.h"

namespace {

// WT_PROXIMITY lParam: low word entering (1) or leaving (0) the context,
// high word "hardware proximity changed".
constexpr LPARAM kProximityEnter = 0x00010001;
constexpr LPARAM kProximityLeave = 0x00010000;
// WT_PACKET's wParam is a constant, not a packet serial number.
constexpr WPARAM kPacketWParam = 1;

// Indexes of the wait list; the lowest signalled one wins.
constexpr int kWaitQuit = 0;
constexpr int kWaitStop = 1;
constexpr int kWaitRun = 2;

// Bytes taken in one read of what is waiting; the port's input queue holds
// 32,000.
constexpr std::uint32_t kBurstBytes = 4096;
// A port that has gone (the pad unplugged, the device node removed) answers
// every read at once with nothing, or fails: so many such reads in a row,
// or a failed error query, and the port is taken as gone.
constexpr int kInstantEmptyReadsForGone = 16;
// A read that came back empty in less than this was not a time-out.
constexpr std::uint32_t kInstantReadMs = kPortReadTimeoutMs / 2;
// How often a gone port is tried again.
constexpr std::uint32_t kReopenEveryMs = 1000;

// The worker's own state: created when the thread starts, gone when it ends.
class CWorkerLoop {
public:
    explicit CWorkerLoop(DriverState* state) : m_state(state) { SelectMode(); }

    void Run() {
        m_state->bQuit = 0;
        for (;;) {
            // While bytes flow (the latest read gave one, or bytes that
            // arrived together are being handed over one at a time as if
            // each had been read alone), the events are looked at before the
            // next byte only when a request has been posted since the last
            // look: without one the wait would find the run event alone. An
            // empty read always goes through the wait.
            if (m_bStreaming && !TakeRequestPosted()) {
                ReadStep();
                continue;
            }
            switch (platform::WaitAny(m_state->hQuitEvent, m_state->hStopEvent,
                                      m_state->hRunEvent)) {
                case kWaitQuit: OnQuit(); break;
                case kWaitStop: OnStop(); break;
                case kWaitRun: OnRun(); break;
                default: ReadStep(); break;
            }
            if (m_state->bQuit) break;
        }
    }

private:
    // Both the context and the window are read afresh for every message:
    // WTOpenA may replace them while the worker runs.
    void Post(UINT offset, WPARAM wParam, LPARAM lParam) {
        platform::PostToWindow(m_state->hOwnerWnd.load(), WorkerMessage(OpenContext.load(), offset),
                               wParam, lParam);
    }
    void PostProximity(LPARAM lParam) {
        Post(kOffsetProximity, reinterpret_cast<WPARAM>(OpenContext.load()), lParam);
    }
    void PostPacket() {
        Post(kOffsetPacket, kPacketWParam, reinterpret_cast<LPARAM>(OpenContext.load()));
    }
    // A standard context that asks for cursor messages hears once, as the
    // pen first enters it, that the pen is the cursor now.
    void PostCursorChangeOnce() {
        LOGCONTEXTA* context = OpenContext.load();
        if (context == m_cursorAnnounced || !StandardProfile() ||
            !(WorkerOptions(context) & CXO_CSRMESSAGES))
            return;
        m_cursorAnnounced = context;
        Post(kOffsetCsrChange, kPacketWParam, reinterpret_cast<LPARAM>(context));
    }

    // The protocol mode's decoder and the time-stamp step of its pad.
    void SelectMode() {
        m_step.SelectMode(m_state->nProtocolMode, m_state->nPressureThreshold, ShortDecoder(),
                          LongDecoder());
        m_nStepHalfMs = ProtocolModeOf(m_state->nProtocolMode).stampStepHalfMs;
    }

    // The step with the shared pen state loaded; Apply stores it back where
    // the pen changes.
    CSamplingStep& Step() {
        m_step.SetPenUp(g_bPenUp.load());
        return m_step;
    }

    void Apply(SamplingOutcome outcome) {
        switch (outcome.pen) {
            case PenChange::kDown: {
                // Standard clients fetch the first packet when the pen
                // enters (to learn the cursor), so there it is queued
                // before the enter is posted; classic keeps its order.
                const bool queueFirst = outcome.enterProximity && StandardProfile();
                const bool queued = queueFirst && QueuePoint(outcome.TakePoint(), false);
                if (outcome.enterProximity) {
                    PostProximity(kProximityEnter);
                    m_bProximityPosted = 1;
                    PostCursorChangeOnce();
                }
                g_bPenUp.store(m_step.PenUp());
                if (!queueFirst)
                    QueuePoint(outcome.TakePoint());
                else if (queued)
                    PostPacket();
                break;
            }
            case PenChange::kUp:
                QueuePoint(outcome.TakePoint());
                PostProximity(kProximityLeave);
                m_bProximityPosted = 0;
                g_bPenUp.store(m_step.PenUp());
                break;
            case PenChange::kNone:
                break;
        }
    }

    // Stamps and queues the point, and announces it unless told not to;
    // false when a full bounded queue dropped it.
    bool QueuePoint(std::unique_ptr<CLine> point, bool announce = true) {
        point->m_time = NextTimestamp(m_nStepHalfMs);
        point->TracePoint();
        // The queue owns it from here on.
        if (!QueueAppend(point.release())) return false;
        if (announce) PostPacket();
        return true;
    }

    // A stop or quit with an enter outstanding closes the proximity pair;
    // the pen state itself survives, so the next stroke posts no enter.
    void PostLeaveIfOutstanding() {
        if (!m_bProximityPosted) return;
        PostProximity(kProximityLeave);
        m_bProximityPosted = 0;
    }

    // Only this thread clears the flag, so a plain look first keeps the
    // byte path free of a locked write while no request has come.
    bool TakeRequestPosted() {
        return m_state->bRequestPosted.load(std::memory_order_relaxed) &&
               m_state->bRequestPosted.exchange(0);
    }

    void DiscardBuffered() {
        m_nNext = m_nBuffered = 0;
        m_bStreaming = false;
    }

    void CloseAndDiscard() {
        ClosePort(&m_hPort);
        DiscardBuffered();
    }

    void FeedBufferedByte() { Apply(Step().OnByte(m_buffer[m_nNext++])); }

    void OnQuit() {
        CloseAndDiscard();
        m_state->bQuit = 1;
        platform::ResetEvent(m_state->hRequestEvent);
        platform::ResetEvent(m_state->hQuitEvent);
        PostLeaveIfOutstanding();
    }

    void OnStop() {
        CloseAndDiscard();
        m_bPortGone = false;
        platform::ResetEvent(m_state->hRunEvent);
        platform::ResetEvent(m_state->hStopEvent);
        platform::ResetEvent(m_state->hRequestEvent);
        PostLeaveIfOutstanding();
        Apply(Step().OnIdle());
    }

    void OnRun() {
        if (m_hPort == nullptr) {
            if (m_bPortGone) {
                ReopenGonePort();
                return;
            }
            if (!OpenForRun()) {
                platform::ResetEvent(m_state->hRunEvent);
                Apply(Step().OnIdle());
                return;
            }
        }
        platform::ResetEvent(m_state->hRequestEvent);
        ReadStep();
    }

    // The open of a run: the port, then the line purged and the averaging
    // started afresh.
    bool OpenForRun() {
        // OpenPort gives the resolution back when it fails, ClosePort
        // when the port closes.
        platform::Clock().BeginPeriod();
        SelectMode();
        // The run counts as taken before the open, which takes 200 ms or
        // more: a failed open is never reported to the caller.
        platform::ResetEvent(m_state->hRequestEvent);
        m_nInstantEmptyReads = 0;
        m_hPort = OpenPort(m_state);
        if (m_hPort == nullptr) return false;
        // OpenPort purged the line before its pause already; this second
        // purge, after the pause and the break pulses, is kept on purpose:
        // what the pad sent while it woke up is dropped too.
        platform::ISerial& serial = platform::Serial();
        if (!serial.PurgeReceive(m_hPort)) (void)serial.ClearErrors(m_hPort, nullptr);
        m_step.ResetFilter(m_state->nSumLen);
        return true;
    }

    // The run stays asked for while the port is gone: about once a second
    // the same open as a run's is tried, and reading resumes once it works.
    // The pause before each try gives way at once to a request.
    void ReopenGonePort() {
        platform::ResetEvent(m_state->hRequestEvent);
        platform::IClock& clock = platform::Clock();
        const std::uint32_t since = clock.NowMs() - m_nGoneSinceMs;
        if (since < kReopenEveryMs &&
            clock.PauseUnless(kReopenEveryMs - since, m_state->hQuitEvent, m_state->hRequestEvent))
            return;
        m_nGoneSinceMs = clock.NowMs();
        if (OpenForRun()) m_bPortGone = false;
        if (!m_bPortGone && TraceOn()) TraceLine("port back");
    }

    // The pad went away: the stroke under way ends as a silence would end it
    // (its pen-up point and leave message), and the port is closed until
    // it can be opened again.
    void OnPortGone() {
        if (TraceOn()) TraceLine("port lost: tried again about once a second");
        CloseAndDiscard();
        m_bPortGone = true;
        m_nGoneSinceMs = platform::Clock().NowMs();
        Apply(Step().OnSilence());
        Apply(Step().OnLineLost());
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
        Apply(Step().OnSilence());
    }

    DriverState* m_state;
    platform::Port m_hPort = nullptr;
    CSamplingStep m_step;
    std::uint32_t m_nStepHalfMs = 0;
    BOOL m_bProximityPosted = 0;
    // What the latest read of waiting bytes gave, and the next to hand over.
    std::uint8_t m_buffer[kBurstBytes];
    std::uint32_t m_nBuffered = 0;
    std::uint32_t m_nNext = 0;
    bool m_bStreaming = false;  // the port is open and the latest read gave a byte
    int m_nInstantEmptyReads = 0;
    bool m_bPortGone = false;  // the run stands, the port is to be opened again
    std::uint32_t m_nGoneSinceMs = 0;
    const LOGCONTEXTA* m_cursorAnnounced = nullptr;
};

}  // namespace

unsigned AcquisitionThreadProc(void* pParam) {
    CWorkerLoop loop(static_cast<DriverState*>(pParam));
    loop.Run();
    // The quit request has closed the port already.
    return 0;
}
