// The heart of inkslab-pad: the contexts of every client, in one overlap
// order across all processes, and the strokes of the one point source, each
// routed whole to one context: written into the context's ring, its
// messages posted by the hub (CContextDelivery), where the client gave it
// a delivery, else sent to the client on the channel. It speaks the wire
// format's messages; the channels and threads around it are the server's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/point_source.h"
#include "platform/platform.h"
#include "service/wire_format.h"

class CContextDelivery;
class CPenBeyond;

// One connected client as the hub sees it: where its messages go.
class IHubClient {
public:
    virtual ~IHubClient() = default;
    // False when the client cannot take it (its channel broke or is full):
    // the hub forgets it.
    virtual bool Send(const padwire::Message& message) = 0;
    // Tells the client's own thread to end its connection.
    virtual void Drop() = 0;
    // A ring for the messages to this client, where the system has them:
    // its token, or empty. Messages still go the old way until StartRing.
    virtual std::string OfferRing() { return {}; }
    virtual void StartRing() {}
};

// A context as the router weighs it, in the shared overlap order (top first).
struct HubCandidate {
    std::uint32_t processId;
    padwire::ContextRecord record;
};

// Picks the context a stroke goes to, given the candidates, the stroke's first
// point and the foreground window's process: the index, or -1 for none.
using HubRouter = std::function<int(const std::vector<HubCandidate>& candidates,
                                    const CLine& penDown, std::uint32_t foregroundProcess)>;

struct HubSettings {
    std::uint32_t serviceProcessId = 0;
    std::int32_t portNumber = 0;
    // How long the port stays open after the last context is disabled.
    std::uint32_t lingerMs = 2000;
    // What one process may register, over all its connections: the
    // contexts a process can open. The service's own bound is far above
    // what processes within theirs reach together, so a full table costs no
    // other application its pad.
    std::size_t maxContextsPerProcess = 16;
    std::size_t maxContexts = 1024;
    // How the port stands now; unset: portNumber, with the pad present until
    // the source says it went.
    std::function<padwire::PortState()> port;
    // Makes the reading follow the pad's settings as they are stored now
    // (a new port, speed, mode, threshold or averaging); called at every
    // enable of a context and when a client says the settings changed,
    // ordered with the source's Run and Stop, outside the hub's lock.
    std::function<void()> followSettings;
};

class CPadHub : public IPointSink {
public:
    CPadHub(IPointSource& source, HubRouter router, std::function<std::uint32_t()> foreground,
            const HubSettings& settings);
    ~CPadHub() override;
    CPadHub(const CPadHub&) = delete;
    CPadHub& operator=(const CPadHub&) = delete;

    // A new connection; its first message must be a hello. The process id is
    // the one the system gives for the connection.
    void AddClient(IHubClient* link, std::uint32_t processId);
    // The connection has ended: the client's contexts go; a stroke routed to
    // one of them is not delivered further.
    void RemoveClient(IHubClient* link);
    // A message from the client; false when it breaks the protocol (the
    // caller drops the connection and then removes the client).
    bool OnClientMessage(IHubClient* link, const padwire::Message& message);

    std::size_t ClientCount();
    // The clients that have opened a context, whether or not one is open
    // now: the drivers of running applications, not a passing question.
    std::size_t DriverCount();
    std::size_t ContextCount();

    // What the pen does beyond the contexts (system cursors, mouse mode),
    // set once the source has started; the source runs from then on while
    // it wants the pad.
    void SetPenBeyond(CPenBeyond* beyond);
    // Mouse mode is on: the service stays for the whole session.
    bool StaysForSession();

    // The point source's calls.
    void OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) override;
    void OnPenEvent(EPenEvent event) override;

private:
    struct Client;
    struct Context;

    // The clients, their contexts and what is sent to them: under m_lock.
    Client* FindClient(IHubClient* link) REQUIRES(m_lock);
    std::size_t FindContext(const Client* owner, std::uint64_t context) const REQUIRES(m_lock);
    bool OnHello(Client& client, const padwire::Hello& hello) REQUIRES(m_lock);
    // A delivery for one of the client's contexts: its ring is taken
    // outside the lock, and kept for the context's open when it comes first.
    bool OnDelivery(IHubClient* link, const padwire::ContextDelivery& delivery) EXCLUDES(m_lock);
    bool OnOpen(Client& client, const padwire::ContextRecord& record) REQUIRES(m_lock);
    bool OnUpdate(Client& client, const padwire::ContextRecord& record) REQUIRES(m_lock);
    void OnClose(Client& client, std::uint64_t context) REQUIRES(m_lock);
    // Whether the open goes beyond what the process or the service may hold;
    // a client that can hear it is told so.
    bool Refuse(Client& client, const padwire::ContextRecord& record) REQUIRES(m_lock);
    void MoveTo(std::size_t index, padwire::EOverlap where) REQUIRES(m_lock);
    void EraseContextsOf(const Client* client) REQUIRES(m_lock);
    // Each context's status as the pen goes: the foreground process's
    // enabled contexts first, then the shared order; foreground 0: none.
    void SendStatusChanges(std::uint32_t foreground) REQUIRES(m_lock);
    void SendInfo(Client& client) REQUIRES(m_lock);
    void SendTo(Client* client, const padwire::Message& message) REQUIRES(m_lock);
    void BroadcastPadEvent(EPenEvent event) REQUIRES(m_lock);
    // The point to the context its stroke goes to; what the pen beyond the
    // contexts is told of it.
    struct BeyondTarget {
        const void* client = nullptr;  // the stroke's client, while it has one
        bool routed = false;           // the stroke began here, routed to record
        padwire::ContextRecord record;
    };
    BeyondTarget DeliverPoint(std::unique_ptr<CLine> point, EStrokePoint where) EXCLUDES(m_lock);
    // The stroke's point to its client on the channel.
    void SendPoint(const CLine& point, EStrokePoint where) REQUIRES(m_lock);
    // The source runs while any context is enabled: asked outside the lock,
    // since the source's thread may be waiting for it in a sink call.
    void ApplyRunState() EXCLUDES(m_runLock, m_lock);

    IPointSource& m_source;
    // Set once; it has a lock of its own, taken after m_lock where both are.
    std::atomic<CPenBeyond*> m_beyond{nullptr};
    HubRouter m_router;
    std::function<std::uint32_t()> m_foreground;
    HubSettings m_settings;
    platform::Lock m_lock;
    platform::Lock m_runLock;  // orders the Run and Stop calls; taken before m_lock
    std::vector<std::unique_ptr<Client>> m_clients GUARDED_BY(m_lock);
    std::vector<Context> m_order GUARDED_BY(m_lock);  // every context, top first
    // The stroke under way: its context, or none (a stroke that went to no
    // context, or whose context went, is not delivered).
    Client* m_strokeClient GUARDED_BY(m_lock) = nullptr;
    std::uint64_t m_strokeContext GUARDED_BY(m_lock) = 0;
    // That context's delivery, if it has one.
    std::shared_ptr<CContextDelivery> m_strokeDelivery GUARDED_BY(m_lock);
    bool m_padPresent GUARDED_BY(m_lock) = true;
    bool m_wantRun GUARDED_BY(m_lock) = false;
    // A context was enabled, or a client said the settings changed, since
    // the reading last followed the settings.
    bool m_followWanted GUARDED_BY(m_lock) = false;
    bool m_running GUARDED_BY(m_runLock) = false;
};
