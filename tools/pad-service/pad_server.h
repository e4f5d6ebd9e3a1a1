// inkslab-pad's server: the one instance of a session's address, accepting
// clients, each served by a session of its own around the hub, and ending
// once no client has been connected for a while.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "pad-service/client_session.h"
#include "pad-service/pad_hub.h"
#include "platform/platform.h"

struct PadServerSettings {
    std::string address;
    // The service ends this long after its last driver client (one that has
    // opened a context) has gone; queries do not count.
    std::uint32_t idleExitMs = 3000;
    HubSettings hub;
};

enum class EServerOpen {
    kOpen,
    kAnotherRuns,  // another service holds the address
    kFailed,       // the address cannot be listened at, or the source does not start
};

class CPadServer {
public:
    CPadServer(IPointSource& source, HubRouter router, std::function<std::uint32_t()> foreground,
               const PadServerSettings& settings);
    ~CPadServer();
    CPadServer(const CPadServer&) = delete;
    CPadServer& operator=(const CPadServer&) = delete;

    EServerOpen Open();
    // Serves until the service has had no client for idleExitMs, or until
    // RequestEnd; then ends every connection and the source.
    void Serve();
    // From any thread.
    void RequestEnd();
    CPadHub& Hub() { return m_hub; }

private:
    void Reap();
    void Close() EXCLUDES(m_listenerLock);
    void Wake() EXCLUDES(m_listenerLock);
    // The listener as the serving thread, the one that replaces it, uses it.
    platform::ChannelListener Listener() EXCLUDES(m_listenerLock);

    IPointSource& m_source;
    CPadHub m_hub;
    PadServerSettings m_settings;
    platform::InstanceLock m_instance = nullptr;
    // Guards m_listener against a wake-up from another thread as it closes;
    // only the serving thread replaces it.
    platform::Lock m_listenerLock;
    platform::ChannelListener m_listener GUARDED_BY(m_listenerLock) = nullptr;
    std::vector<std::unique_ptr<CClientSession>> m_sessions;
    std::atomic<bool> m_endRequested{false};
};
