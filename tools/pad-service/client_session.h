// One client's connection to the service: a thread of its own reads the
// channel, turns the bytes into messages and hands them to the hub; the hub
// writes back through Send from whichever thread it runs on.
#pragma once

#include <atomic>
#include <functional>

#include "pad-service/pad_hub.h"
#include "platform/platform.h"

class CClientSession : public IHubClient {
public:
    // Takes the channel; Start begins reading. finished is called on the
    // session's thread once the hub has forgotten the client.
    CClientSession(CPadHub& hub, platform::Channel channel, std::function<void()> finished = {});
    ~CClientSession() override;
    CClientSession(const CClientSession&) = delete;
    CClientSession& operator=(const CClientSession&) = delete;

    bool Start();
    // The reading has ended and the hub has forgotten the client.
    bool Finished() const { return m_finished.load(); }
    // Ends the connection and waits for the thread.
    void End();

    bool Send(const padwire::Message& message) override;
    void Drop() override;
    std::string OfferRing() override;
    void StartRing() override;

private:
    static unsigned ThreadMain(void* self);
    void ReadLoop();

    CPadHub& m_hub;
    platform::Channel m_channel;
    platform::Thread m_thread = nullptr;
    std::function<void()> m_onFinished;
    std::atomic<bool> m_finished{false};
};
