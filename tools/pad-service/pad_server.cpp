#include "pad-service/pad_server.h"

#include <algorithm>
#include <utility>

namespace {
// How often the accepting loop looks at its sessions and its idle time.
constexpr std::uint32_t kAcceptTickMs = 100;
}  // namespace

CPadServer::CPadServer(IPointSource& source, HubRouter router,
                       std::function<std::uint32_t()> foreground, const PadServerSettings& settings)
    : m_source(source),
      m_hub(source, std::move(router), std::move(foreground), settings.hub),
      m_settings(settings) {}

CPadServer::~CPadServer() { Close(); }

EServerOpen CPadServer::Open() {
    m_instance = platform::TakeInstanceLock(m_settings.address.c_str());
    if (m_instance == nullptr) return EServerOpen::kAnotherRuns;
    m_listener = platform::ListenChannel(m_settings.address.c_str());
    if (m_listener == nullptr || m_source.Start(&m_hub) == IPointSource::EStart::kFailed) {
        Close();
        return EServerOpen::kFailed;
    }
    return EServerOpen::kOpen;
}

void CPadServer::Serve() {
    platform::IClock& clock = platform::Clock();
    std::uint32_t lastClientMs = clock.NowMs();
    while (!m_endRequested) {
        if (platform::Channel channel = platform::AcceptChannel(m_listener, kAcceptTickMs)) {
            auto session = std::make_unique<CClientSession>(m_hub, channel);
            if (session->Start()) m_sessions.push_back(std::move(session));
        }
        Reap();
        // A query (inkslab-pad --query, inkslab info) keeps no service alive.
        if (m_hub.DriverCount() > 0) {
            lastClientMs = clock.NowMs();
        } else if (clock.NowMs() - lastClientMs >= m_settings.idleExitMs) {
            break;
        }
    }
    Close();
}

// Sessions whose client has gone are ended and their channels closed.
void CPadServer::Reap() {
    m_sessions.erase(std::remove_if(m_sessions.begin(), m_sessions.end(),
                                    [](const auto& s) { return s->Finished(); }),
                     m_sessions.end());
}

void CPadServer::Close() {
    // No client is let in from here on; the source makes no more sink
    // calls once End has returned, so the sessions can go.
    platform::CloseListener(m_listener);
    m_listener = nullptr;
    if (m_source.Started()) m_source.End();
    m_sessions.clear();
    platform::ReleaseInstanceLock(m_instance);
    m_instance = nullptr;
}
