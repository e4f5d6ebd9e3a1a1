#include "acquisition/acquisition_worker.h"

#include <cstdint>
#include <memory>

#include "acquisition/packet_clock.h"
#include "acquisition/serial_link.h"
#include "core/driver_state.h"
#include "core/line.h"
#include "core/line_list.h"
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

// The worker's own state: created when the thread starts, gone when it ends.
class CWorkerLoop {
public:
    explicit CWorkerLoop(DriverState* state) : m_state(state) { SelectMode(); }

    void Run() {
        m_state->bQuit = 0;
        for (;;) {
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
    static HCTX CurrentContext() { return reinterpret_cast<HCTX>(OpenContext.load()); }

    // Both the context and the window are read afresh for every message:
    // WTOpenA may replace them while the worker runs.
    void Post(UINT msg, WPARAM wParam, LPARAM lParam) {
        platform::PostToWindow(m_state->hOwnerWnd.load(), msg, wParam, lParam);
    }
    void PostProximity(LPARAM lParam) {
        Post(WT_PROXIMITY, reinterpret_cast<WPARAM>(CurrentContext()), lParam);
    }
    void PostPacket() {
        Post(WT_PACKET, kPacketWParam, reinterpret_cast<LPARAM>(CurrentContext()));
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
            case PenChange::kDown:
                if (outcome.enterProximity) {
                    PostProximity(kProximityEnter);
                    m_bProximityPosted = 1;
                }
                g_bPenUp.store(m_step.PenUp());
                QueuePoint(outcome.TakePoint());
                break;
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

    void QueuePoint(std::unique_ptr<CLine> point) {
        point->m_time = NextTimestamp(m_nStepHalfMs);
        point->TracePoint();
        QueueAppend(point.release());  // the queue owns it from here on
        PostPacket();
    }

    // A stop or quit with an enter outstanding closes the proximity pair;
    // the pen state itself survives, so the next stroke posts no enter.
    void PostLeaveIfOutstanding() {
        if (!m_bProximityPosted) return;
        PostProximity(kProximityLeave);
        m_bProximityPosted = 0;
    }

    void OnQuit() {
        ClosePort(&m_hPort);
        m_state->bQuit = 1;
        platform::ResetEvent(m_state->hRequestEvent);
        platform::ResetEvent(m_state->hQuitEvent);
        PostLeaveIfOutstanding();
    }

    void OnStop() {
        ClosePort(&m_hPort);
        platform::ResetEvent(m_state->hRunEvent);
        platform::ResetEvent(m_state->hStopEvent);
        platform::ResetEvent(m_state->hRequestEvent);
        PostLeaveIfOutstanding();
        Apply(Step().OnIdle());
    }

    void OnRun() {
        if (m_hPort == nullptr) {
            // OpenPort gives the resolution back when it fails, ClosePort
            // when the port closes.
            platform::Clock().BeginPeriod();
            SelectMode();
            // The run counts as taken before the open, which takes 200 ms or
            // more: a failed open is never reported to the caller.
            platform::ResetEvent(m_state->hRequestEvent);
            m_hPort = OpenPort(m_state);
            if (m_hPort == nullptr) {
                platform::ResetEvent(m_state->hRunEvent);
                Apply(Step().OnIdle());
                return;
            }
            // OpenPort purged the line before its pause already; this second
            // purge, after the pause and the break pulses, is kept on purpose:
            // what the pad sent while it woke up is dropped too.
            platform::ISerial& serial = platform::Serial();
            if (!serial.PurgeReceive(m_hPort)) (void)serial.ClearErrors(m_hPort);
            m_step.ResetFilter(m_state->nSumLen);
        }
        platform::ResetEvent(m_state->hRequestEvent);
        ReadStep();
    }

    void ReadStep() {
        platform::ISerial& serial = platform::Serial();
        std::uint8_t byte = 0;
        std::uint32_t count = 0;
        // Reached without an open port only when the wait itself failed;
        // that reads as a failed read.
        bool ok = false;
        if (m_hPort != nullptr) {
            ok = serial.ReadByte(m_hPort, &byte, &count);
            (void)serial.ClearErrors(m_hPort);
        }
        if (ok && count == 1) {
            Apply(Step().OnByte(byte));
        } else {
            platform::Clock().Sleep(1);
            Apply(Step().OnSilence());
        }
    }

    DriverState* m_state;
    platform::Port m_hPort = nullptr;
    CSamplingStep m_step;
    std::uint32_t m_nStepHalfMs = 0;
    BOOL m_bProximityPosted = 0;
};

}  // namespace

unsigned AcquisitionThreadProc(void* pParam) {
    CWorkerLoop loop(static_cast<DriverState*>(pParam));
    loop.Run();
    // The quit request has closed the port already.
    return 0;
}
