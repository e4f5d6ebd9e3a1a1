#include "service/service_handshake.h"

#include <vector>

#include "service/frame_reader.h"

namespace {

static_assert(padwire::kRingTokenBytes == platform::kRingTokenChars);

// Waits for the next message of type T on the channel, the ones before it
// ignored; false when the time passed, the channel broke or the bytes were
// no message.
template <typename T>
bool Await(platform::Channel channel, CFrameReader& reader, std::uint32_t waitMs, T* out) {
    platform::IClock& clock = platform::Clock();
    const std::uint32_t start = clock.NowMs();
    std::uint8_t buffer[256];
    padwire::Message message;
    for (;;) {
        padwire::EDecode r;
        while ((r = reader.Next(&message)) == padwire::EDecode::kOk) {
            if (const T* t = std::get_if<T>(&message)) {
                *out = *t;
                return true;
            }
        }
        if (r == padwire::EDecode::kMalformed) return false;
        const std::uint32_t spent = clock.NowMs() - start;
        if (spent >= waitMs) return false;
        const int n = platform::ReadChannel(channel, buffer, sizeof buffer, waitMs - spent);
        if (n < 0) return false;
        reader.Append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool SendServiceMessage(platform::Channel channel, const padwire::Message& message,
                        std::uint32_t ms) {
    std::vector<std::uint8_t> bytes;
    padwire::Encode(message, bytes);
    return platform::WriteChannel(channel, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                  ms);
}

platform::Channel OpenServiceChannel(const std::string& address, std::uint32_t pointerBits,
                                     std::uint32_t waitMs, std::uint16_t* version) {
    platform::Channel channel = platform::ConnectChannel(address.c_str());
    if (channel == nullptr) return nullptr;
    padwire::Hello hello;
    hello.processId = platform::CurrentProcessId();
    hello.pointerBits = pointerBits;
    // The welcome is the first thing the service sends a client.
    CFrameReader reader;
    padwire::Welcome welcome;
    if (!SendServiceMessage(channel, hello, waitMs) || !Await(channel, reader, waitMs, &welcome)) {
        platform::CloseChannel(channel);
        return nullptr;
    }
    if (welcome.version >= padwire::kRingVersion) {
        // The offer comes next; with a token, everything after it comes
        // through the ring, so a client that cannot take it cannot go on.
        padwire::RingOffer offer;
        if (!Await(channel, reader, waitMs, &offer) ||
            (offer.token[0] != 0 && !platform::JoinChannelRing(channel, offer.token.data()))) {
            platform::CloseChannel(channel);
            return nullptr;
        }
    }
    if (version != nullptr) *version = welcome.version;
    return channel;
}

bool QueryPadService(const std::string& address, padwire::Info* info, std::uint32_t waitMs,
                     padwire::MouseReport* mouse, bool* mouseKnown, padwire::PortState* port,
                     bool* portKnown) {
    std::uint16_t version = 0;
    platform::Channel channel = OpenServiceChannel(address, sizeof(void*) * 8, waitMs, &version);
    if (channel == nullptr) return false;
    CFrameReader reader;
    const bool ok = SendServiceMessage(channel, padwire::InfoQuery{}, waitMs) &&
                    Await(channel, reader, waitMs, info);
    // What follows the info, in this order, from a service that tells it.
    padwire::MouseReport report;
    const bool known =
        ok && version >= padwire::kPointerVersion && Await(channel, reader, waitMs, &report);
    if (mouse != nullptr && known) *mouse = report;
    if (mouseKnown != nullptr) *mouseKnown = known;
    padwire::PortState state;
    const bool told =
        ok && version >= padwire::kPortStateVersion && Await(channel, reader, waitMs, &state);
    if (port != nullptr && told) *port = state;
    if (portKnown != nullptr) *portKnown = told;
    platform::CloseChannel(channel);
    return ok;
}

namespace {

// Says the word to a service of at least that version and waits for the
// answer to a query after it: the service takes a client's messages in
// turn, so the answer comes once the word has been acted on.
bool SayAndAwaitItsTurn(const std::string& address, const padwire::Message& word,
                        std::uint16_t minVersion, std::uint32_t waitMs) {
    std::uint16_t version = 0;
    platform::Channel channel = OpenServiceChannel(address, sizeof(void*) * 8, waitMs, &version);
    if (channel == nullptr) return false;
    CFrameReader reader;
    padwire::Info info;
    const bool ok = version >= minVersion && SendServiceMessage(channel, word, waitMs) &&
                    SendServiceMessage(channel, padwire::InfoQuery{}, waitMs) &&
                    Await(channel, reader, waitMs, &info);
    platform::CloseChannel(channel);
    return ok;
}

}  // namespace

bool ReloadPadServiceMouseMode(const std::string& address, std::uint32_t waitMs) {
    return SayAndAwaitItsTurn(address, padwire::MouseReload{}, padwire::kPointerVersion, waitMs);
}

bool TellPadServiceSettingsChanged(const std::string& address, std::uint32_t waitMs) {
    return SayAndAwaitItsTurn(address, padwire::SettingsChanged{}, padwire::kPortStateVersion,
                              waitMs);
}
