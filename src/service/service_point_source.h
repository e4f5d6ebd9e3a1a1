// The DLL's point source when a pad service runs: a connection to
// inkslab-pad. It registers the process's contexts with the service. A
// context of the driver's table gets a ring of points shared with the
// service (CPointRingReader, attached to its queue): the service writes the
// strokes routed to it there and posts its messages to its owner itself, so
// no thread of this process wakes for a point; the application's packet
// calls read the ring. Where the service's posts cannot reach the window
// (the integrity levels), or the service is older, the context's points come
// on the channel and are handed to the sink, as before. A broken connection
// ends the stroke under way (its end point, so the pen leaves), and the
// source connects again, starting the service when none answers, within
// about a second; it waits on an event meanwhile, never spinning. What the
// receiving thread still does: the service's going, the contexts' status,
// the pad's comings and goings, and a ring that fills unread.
//
// The service reads the pad while any context of any process is enabled, so
// Run and Stop only note what the caller wants: the contexts' enabled flags,
// sent with each change, are what the service goes by.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/context_mirror.h"
#include "core/point_ring.h"
#include "core/point_source.h"
#include "platform/platform.h"
#include "service/context_cursors.h"
#include "service/wire_format.h"

struct ServiceSourceSettings {
    std::string address;
    // Started (detached) when no service answers; empty: never started.
    std::vector<std::string> serviceCommand;
    std::uint32_t pointerBits = sizeof(void*) * 8;
    // How long a connection or a started service is waited for.
    std::uint32_t connectWaitMs = 1500;
    // The pause between tries while no service can be reached.
    std::uint32_t retryMs = 100;
};

class CServicePointSource : public IPointSource, public IContextMirror {
public:
    explicit CServicePointSource(ServiceSourceSettings settings);
    ~CServicePointSource() override;
    CServicePointSource(const CServicePointSource&) = delete;
    CServicePointSource& operator=(const CServicePointSource&) = delete;

    // How hard a start tries to reach the service.
    enum class EReach : std::uint8_t {
        kIfAnswering,  // one try: a service that answers now, or none
        kStartingIt,   // the program started when none answers, and waited for
    };
    // Connects (starting the service when it has to) and begins receiving;
    // kFailed when no service could be reached: the caller reads in-process.
    EStart Start(IPointSink* sink) override { return Reach(sink, EReach::kStartingIt); }
    EStart Reach(IPointSink* sink, EReach how);
    bool Started() override { return m_thread != nullptr; }
    void Run() override { m_runWanted = true; }
    void Stop(std::uint32_t) override { m_runWanted = false; }
    void End() override;
    IContextMirror* Mirror() override { return this; }

    // The process's contexts, as the service is to route to them; kept and
    // sent again after a reconnection. A handle value names each. A context
    // opened by its record alone gets its points on the channel.
    void OpenContext(const padwire::ContextRecord& record);
    void UpdateContext(const padwire::ContextRecord& record);
    void CloseContext(std::uint64_t context);
    // Drops the kept contexts without a word to the service (none is
    // connected): they are handed over afresh.
    void ForgetContexts();
    // The same from the driver's own table: what is new is opened (the
    // lowest first, so that the order comes out the same), what changed is
    // updated, what is gone is closed.
    void MirrorContexts(const std::vector<ContextView>& topFirst) override;
    void MirrorOverlap(HCTX handle, bool toTop) override;

    // Called on the receiving thread when the service says where a context
    // stands in the shared order (lcStatus bits); set before Start.
    void OnContextStatus(std::function<void(std::uint64_t, std::uint32_t)> listener) {
        m_statusListener = std::move(listener);
    }
    // The context the stroke under way was routed to; read in the sink's
    // calls (the receiving thread).
    std::uint64_t RoutedContext() const { return m_routedContext.load(); }
    // Connections made so far (the first one included).
    int Connections() const { return m_connections.load(); }
    bool Connected() const { return m_connected.load(); }
    bool RunWanted() const { return m_runWanted.load(); }

private:
    // A context as registered with the service, bottom to top.
    struct Registration {
        padwire::ContextRecord record;
        // The context as the driver's table last had it (its queue among
        // it), for a delivery through a ring; none for one opened by record.
        std::optional<ContextView> view;
        // This connection's ring and the delivery sent for it.
        std::shared_ptr<CPointRingReader> ring;
        padwire::ContextDelivery delivery;
        bool cursorTold = false;  // WT_CSRCHANGE was posted to it
    };

    static unsigned ThreadMain(void* self);
    static std::uint32_t RaisedNow();
    void ReceiveLoop();
    // Connects and says hello; the contexts are registered again. False
    // when the time passed or End was asked.
    bool Connect(EReach how);
    bool TryConnectOnce();
    void Disconnect();
    // The receiving thread's look at the channel: only that thread replaces
    // it while it runs, so it reads it without the lock (a sender may hold
    // the lock while its write waits).
    platform::Channel ChannelOfReader() const NO_THREAD_SAFETY_ANALYSIS { return m_channel; }
    // Sends on the open channel, if any.
    void SendLocked(const padwire::Message& message) REQUIRES(m_lock);
    void OpenRegistered(const padwire::ContextRecord& record, const ContextView* view);
    Registration* FindLocked(std::uint64_t context) REQUIRES(m_lock);
    // Connected: the context's open, after the delivery through a new ring
    // where it can have one.
    void SendOpenLocked(Registration& r) REQUIRES(m_lock);
    void SendDeliveryLocked(Registration& r) REQUIRES(m_lock);
    // The rings of the connection that has ended: what they hold goes into
    // the queues, and a stroke under way in one is ended through the sink
    // (when told to: on the receiving thread).
    void RetireRings(bool endStrokes);
    void PostForService(const padwire::WindowPost& post);
    void PullRing(std::uint64_t context);
    void SendCursorLocked(const padwire::ContextCursor& cursor) REQUIRES(m_lock);
    void Deliver(const padwire::Message& message);
    void EndStrokeUnderWay();

    ServiceSourceSettings m_settings;
    IPointSink* m_sink = nullptr;
    platform::Thread m_thread = nullptr;
    platform::Event m_endEvent = nullptr;  // cuts the waits between tries short
    // The same, looked at once a message without a call to the system: under
    // Wine a look at an event is a round trip to the server, and a yield.
    std::atomic<bool> m_ending{false};
    platform::Lock m_lock = nullptr;  // the channel and the contexts
    platform::Channel m_channel GUARDED_BY(m_lock) = nullptr;
    std::vector<Registration> m_contexts GUARDED_BY(m_lock);
    CContextCursors m_cursors GUARDED_BY(m_lock);
    std::uint16_t m_version GUARDED_BY(m_lock) = 0;  // the connection's
    std::function<void(std::uint64_t, std::uint32_t)> m_statusListener;
    std::atomic<bool> m_runWanted{false};
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_connections{0};
    // The receiving thread's own: the stroke under way.
    bool m_inStroke = false;
    CLine m_lastPoint;
    std::atomic<std::uint64_t> m_routedContext{0};
};
