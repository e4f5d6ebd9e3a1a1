/*
 * Turns one client's byte stream into hub calls on a thread that blocks in ReadChannel: each whole
 * message goes to the hub, and a malformed one, or a false answer from the hub, ends the loop.
 * Shutting down the channel is what wakes that thread, so End and Drop both do it. The channel is
 * closed only in the destructor, after the join, so no read is left on a closed channel.
 */
#include "pad-service/client_session.h"

#include <utility>
#include <vector>

#include "service/frame_reader.h"
#include "service/service_handshake.h"

namespace {
// A client whose channel stays full this long is dropped: one stuck client
// never holds the pad for the others.
constexpr std::uint32_t kSendWaitMs = 500;
}  // namespace

CClientSession::CClientSession(CPadHub& hub, platform::Channel channel,
                               std::function<void()> finished)
    : m_hub(hub), m_channel(channel), m_onFinished(std::move(finished)) {}

CClientSession::~CClientSession() {
    End();
    platform::CloseChannel(m_channel);
}

// The hub must know the client before the thread runs, since it refuses messages from a link it
// cannot find.
bool CClientSession::Start() {
    m_hub.AddClient(this, platform::ChannelPeerProcess(m_channel));
    m_thread = platform::StartThread(&CClientSession::ThreadMain, this);
    if (m_thread == nullptr) {
        m_hub.RemoveClient(this);
        m_finished = true;
        return false;
    }
    return true;
}

// Must not run on the session's own thread, which would then wait for itself. A second call finds
// no thread and returns.
void CClientSession::End() {
    if (m_thread == nullptr) return;
    platform::ShutdownChannel(m_channel);
    platform::JoinThread(m_thread);
    platform::CloseThread(m_thread);
    m_thread = nullptr;
}

bool CClientSession::Send(const padwire::Message& message) {
    return SendServiceMessage(m_channel, message, kSendWaitMs);
}

// Does not join: the hub calls this with its lock held, and the reading thread needs that lock to
// leave.
void CClientSession::Drop() { platform::ShutdownChannel(m_channel); }

std::string CClientSession::OfferRing() {
    char token[platform::kRingTokenChars];
    return platform::OfferChannelRing(m_channel, token, sizeof token) ? std::string(token)
                                                                      : std::string();
}

void CClientSession::StartRing() { platform::StartChannelRing(m_channel); }

unsigned CClientSession::ThreadMain(void* self) {
    static_cast<CClientSession*>(self)->ReadLoop();
    return 0;
}

void CClientSession::ReadLoop() {
    CFrameReader reader;
    std::uint8_t buffer[1024];
    bool open = true;
    while (open) {
        const int n =
            platform::ReadChannel(m_channel, buffer, sizeof buffer, platform::kWaitForever);
        if (n < 0) break;
        reader.Append(buffer, static_cast<std::size_t>(n));
        padwire::Message message;
        // One read may bring several messages or only part of one, so this drains the reader
        // before reading again.
        for (;;) {
            const padwire::EDecode result = reader.Next(&message);
            if (result == padwire::EDecode::kNeedMore) break;
            // Bytes that are no message, or a message out of turn: the
            // client is dropped.
            if (result == padwire::EDecode::kMalformed || !m_hub.OnClientMessage(this, message)) {
                open = false;
                break;
            }
        }
    }
    platform::ShutdownChannel(m_channel);
    m_hub.RemoveClient(this);
    // Set after RemoveClient, so whoever sees Finished knows that the hub no longer holds this
    // pointer.
    m_finished = true;
    if (m_onFinished) m_onFinished();
}
