// CAcquisitionWorker: the in-process point source, the one thread that
// owns the serial port. It reads the pad (one byte, then whatever arrived
// with it), hands the bytes to the sampling step one at a time, stamps the
// pen's points and gives them to the sink; a port that does not open or
// went away is tried again about once a second while a run stands.
//
// The handshake: every caller operation runs under one caller lock (one
// request at a time); what is asked is written under the state lock with a
// serial number, and the events only wake the thread. The thread takes the
// latest state, whatever came before it, and acknowledges the serial it
// took, so no request can be lost between two resets, and a caller waits
// (bounded) for its own serial only.
#pragma once

#include <atomic>
#include <cstdint>

#include "acquisition/packet_clock.h"
#include "core/driver_state.h"
#include "core/key_masks.h"
#include "core/point_source.h"
#include "core/port_report.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"
#include "platform/platform.h"

class CAcquisitionWorker final : public IPointSource {
public:
    // Reads with the settings it is given (its own copy) and the events of
    // its handshake, made here; the long-frame decoder starts with the
    // device key the loader read.
    CAcquisitionWorker(const DriverState& settings, const BYTE deviceKey[kKeyLength]);
    // Ends the thread and closes the events.
    ~CAcquisitionWorker() override;
    CAcquisitionWorker(const CAcquisitionWorker&) = delete;
    CAcquisitionWorker& operator=(const CAcquisitionWorker&) = delete;

    // false when an event of the handshake could not be made: such a
    // worker never starts.
    bool HasEvents() const;

    EStart Start(IPointSink* sink) override EXCLUDES(m_callerLock, m_stateLock);
    bool Started() override { return m_thread.load() != nullptr; }
    void Run() override EXCLUDES(m_callerLock, m_stateLock);
    void Stop(std::uint32_t lingerMs) override EXCLUDES(m_callerLock, m_stateLock);
    void End() override EXCLUDES(m_callerLock, m_stateLock);

    // The pen across all runs of the thread: 1 up, 0 down.
    BOOL PenUp() const { return m_bPenUp.load(); }
    // The port as the thread last found it; from any thread.
    PortReport Port() const EXCLUDES(m_stateLock);

    // The two decoders, the time stamps: the reader's own, across its runs.
    // Touched by the thread only while it runs.
    CFrameDecoder& ShortDecoder() { return m_shortDecoder; }
    CLongFrameDecoder& LongDecoder() { return m_longDecoder; }

    // Looked at by tests: a request is pending (set by a caller, reset when
    // the thread takes it), the port is to be read, closed, or the thread
    // to end; and the thread itself (null while none runs).
    platform::Event RequestEvent() const { return m_hRequestEvent; }
    platform::Event RunEvent() const { return m_hRunEvent; }
    platform::Event StopEvent() const { return m_hStopEvent; }
    platform::Event QuitEvent() const { return m_hQuitEvent; }
    platform::Thread Thread() const { return m_thread.load(); }

private:
    friend class CWorkerLoop;

    // What the callers ask for as the thread takes it.
    struct Demand {
        bool quit;
        bool run;
        std::uint32_t lingerMs;
        std::uint64_t serial;
    };

    static unsigned ThreadProc(void* self);
    // Thread side.
    Demand TakeDemand() EXCLUDES(m_stateLock);
    void Acknowledge(std::uint64_t serial) EXCLUDES(m_stateLock);
    // The port is closed for a stop: the run event goes unless a newer
    // request stands.
    void ResetRunUnlessAskedSince(std::uint64_t serial) EXCLUDES(m_stateLock);
    bool TakeRequestPosted();
    // The thread is inside a port open (its pauses take 200 ms or more).
    void SetOpening(bool opening) EXCLUDES(m_stateLock);
    void Report(const PortReport& port) EXCLUDES(m_stateLock);
    // Caller side: asks (under the state lock), then waits for the taking.
    void Ask(bool run, std::uint32_t lingerMs) EXCLUDES(m_callerLock, m_stateLock);
    void WaitTaken(platform::Thread thread, std::uint64_t serial) REQUIRES(m_callerLock)
        EXCLUDES(m_stateLock);

    const DriverState m_settings;
    CFrameDecoder m_shortDecoder;
    CLongFrameDecoder m_longDecoder;
    CPacketClock m_stamps;
    platform::Event m_hRequestEvent = nullptr;
    platform::Event m_hRunEvent = nullptr;
    platform::Event m_hStopEvent = nullptr;
    platform::Event m_hQuitEvent = nullptr;
    // Set by the thread at each acknowledgement: wakes the waiting caller.
    platform::Event m_hTakenEvent = nullptr;
    // One caller operation at a time; taken before the state lock.
    platform::Lock m_callerLock;
    platform::Lock m_stateLock;
    std::atomic<platform::Thread> m_thread{nullptr};
    // Set by Start before the thread starts; the thread's from then on.
    IPointSink* m_sink = nullptr;
    bool m_bWantRun GUARDED_BY(m_stateLock) = false;
    std::uint32_t m_nLingerMs GUARDED_BY(m_stateLock) = 0;
    bool m_bQuit GUARDED_BY(m_stateLock) = false;
    bool m_bOpening GUARDED_BY(m_stateLock) = false;
    PortReport m_port GUARDED_BY(m_stateLock);
    std::uint64_t m_nAsked GUARDED_BY(m_stateLock) = 0;
    std::uint64_t m_nTaken GUARDED_BY(m_stateLock) = 0;
    // Raised by a caller after it has set a request's events, so that a
    // thread working through bytes that arrived together looks at the
    // events only when there is something new; cleared by the thread.
    std::atomic<bool> m_bRequestPosted{false};
    std::atomic<BOOL> m_bPenUp{1};
};
