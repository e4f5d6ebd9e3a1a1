#include "pad-service/pad_server.h"

#include <algorithm>
#include <utility>

CPadServer::CPadServer(IPointSource& source, HubRouter router,
                       std::function<std::uint32_t()> foreground, const PadServerSettings& settings)
    : m_source(source),
      m_hub(source, std::move(router), std::move(foreground), settings.hub),
      m_settings(settings),
      m_listenerLock(platform::CreateLock()) {}

CPadServer::~CPadServer() {
    Close();
    platform::DestroyLock(m_listenerLock);
}

void CPadServer::RequestEnd() {
    m_endRequested = true;
    Wake();
}

void CPadServer::Wake() {
    platform::LockGuard guard(m_listenerLock);
    if (m_listener != nullptr) platform::WakeAcceptChannel(m_listener);
}

EServerOpen CPadServer::Open() {
    m_instance = platform::TakeInstanceLock(m_settings.address.c_str());
    if (m_instance == nullptr) return EServerOpen::kAnotherRuns;
    platform::ChannelListener listener = platform::ListenChannel(m_settings.address.c_str());
    {
        platform::LockGuard guard(m_listenerLock);
        m_listener = listener;
    }
    if (listener == nullptr || m_source.Start(&m_hub) == IPointSource::EStart::kFailed) {
        Close();
        return EServerOpen::kFailed;
    }
    return EServerOpen::kOpen;
}

// The loop sleeps until a client connects, a session ends, the end is
// asked or, with no driver connected, the idle time runs out: an idle
// service makes no periodic wake-up.
void CPadServer::Serve() {
    platform::IClock& clock = platform::Clock();
    std::uint32_t lastDriverMs = clock.NowMs();
    bool hadDrivers = false;
    while (!m_endRequested) {
        std::uint32_t waitMs = platform::kWaitForever;
        if (!hadDrivers) {
            const std::uint32_t idle = clock.NowMs() - lastDriverMs;
            if (idle >= m_settings.idleExitMs) break;
            waitMs = m_settings.idleExitMs - idle;
        }
        if (platform::Channel channel = platform::AcceptChannel(Listener(), waitMs)) {
            auto session = std::make_unique<CClientSession>(m_hub, channel, [this] { Wake(); });
            if (session->Start()) m_sessions.push_back(std::move(session));
        }
        Reap();
        // A query (inkslab-pad --query, inkslab info) keeps no service alive;
        // the idle time runs from when the last driver went.
        const bool drivers = m_hub.DriverCount() > 0 || m_hub.StaysForSession();
        if (drivers || hadDrivers) lastDriverMs = clock.NowMs();
        hadDrivers = drivers;
    }
    Close();
}

platform::ChannelListener CPadServer::Listener() {
    platform::LockGuard guard(m_listenerLock);
    return m_listener;
}

// Sessions whose client has gone are ended and their channels closed.
void CPadServer::Reap() {
    m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(),
                                    [](const auto& s) { return s->Finished(); }),
                     m_sessions.end());
}

void CPadServer::Close() {
    // The source makes no more sink calls once End has returned, so the
    // sessions can go; then the listener, which their ends wake.
    if (m_source.Started()) m_source.End();
    m_sessions.clear();
    {
        platform::LockGuard guard(m_listenerLock);
        platform::CloseListener(m_listener);
        m_listener = nullptr;
    }
    platform::ReleaseInstanceLock(m_instance);
    m_instance = nullptr;
}
