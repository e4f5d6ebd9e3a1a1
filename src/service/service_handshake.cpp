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
                     padwire::MouseReport* mouse, bool* mouseKnown) {
    std::uint16_t version = 0;
    platform::Channel channel = OpenServiceChannel(address, sizeof(void*) * 8, waitMs, &version);
    if (channel == nullptr) return false;
    CFrameReader reader;
    const bool ok = SendServiceMessage(channel, padwire::InfoQuery{}, waitMs) &&
                    Await(channel, reader, waitMs, info);
    padwire::MouseReport report;
    const bool known =
        ok && version >= padwire::kPointerVersion && Await(channel, reader, waitMs, &report);
    if (mouse != nullptr && known) *mouse = report;
    if (mouseKnown != nullptr) *mouseKnown = known;
    platform::CloseChannel(channel);
    return ok;
}

bool ReloadPadServiceMouseMode(const std::string& address, std::uint32_t waitMs) {
    std::uint16_t version = 0;
    platform::Channel channel = OpenServiceChannel(address, sizeof(void*) * 8, waitMs, &version);
    if (channel == nullptr) return false;
    // The report that answers the query after it says the reload was done.
    CFrameReader reader;
    padwire::Info info;
    padwire::MouseReport report;
    const bool ok = version >= padwire::kPointerVersion &&
                    SendServiceMessage(channel, padwire::MouseReload{}, waitMs) &&
                    SendServiceMessage(channel, padwire::InfoQuery{}, waitMs) &&
                    Await(channel, reader, waitMs, &info) &&
                    Await(channel, reader, waitMs, &report);
    platform::CloseChannel(channel);
    return ok;
}
