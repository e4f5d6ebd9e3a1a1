// The USB adapter model of padsim --usb: every byte goes up once and in
// order, in packets of 1 to 62 bytes; a packet goes up when it is full or
// when the latency timer that its first byte started runs out; at the pad's
// rate most packets are full and some are short.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "usb_delivery.h"

namespace {

using padsim::CUsbDelivery;
using padsim::UsbAdapter;
using padsim::UsbChunk;

struct Arrival {
    double atMs;
    std::vector<std::uint8_t> bytes;
};

// 10-byte frames at 400 a second, bytes numbered in stream order.
std::vector<Arrival> PadStream(std::size_t frames, double startMs = 0) {
    std::vector<Arrival> out;
    std::uint8_t next = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        Arrival a{startMs + 2.5 * static_cast<double>(i), {}};
        for (int b = 0; b < 10; ++b) a.bytes.push_back(next++);
        out.push_back(a);
    }
    return out;
}

std::vector<UsbChunk> Deliver(const std::vector<Arrival>& stream, const UsbAdapter& adapter) {
    CUsbDelivery usb(adapter);
    std::vector<UsbChunk> sent;
    for (const Arrival& a : stream) usb.Arrive(a.atMs, a.bytes.data(), a.bytes.size(), &sent);
    usb.End(&sent);
    return sent;
}

// Every byte once, in order; offsets and times in order; each packet within
// its limits: not before its last byte came, not after its first byte's
// timer ran out.
void ExpectSound(const std::vector<Arrival>& stream, const std::vector<UsbChunk>& sent,
                 double latencyMs) {
    std::vector<std::uint8_t> in, out;
    std::vector<double> arrivedAt;
    for (const Arrival& a : stream)
        for (std::uint8_t b : a.bytes) {
            in.push_back(b);
            arrivedAt.push_back(a.atMs);
        }
    double last = -1;
    for (const UsbChunk& c : sent) {
        ASSERT_GE(c.bytes.size(), 1u);
        ASSERT_LE(c.bytes.size(), UsbAdapter::kPacketBytes);
        EXPECT_EQ(c.offset, out.size());
        EXPECT_GE(c.atMs, last);
        last = c.atMs;
        EXPECT_GE(c.atMs, arrivedAt[c.offset + c.bytes.size() - 1]);
        EXPECT_LE(c.atMs, arrivedAt[c.offset] + latencyMs);
        out.insert(out.end(), c.bytes.begin(), c.bytes.end());
    }
    EXPECT_EQ(out, in);
}

TEST(UsbDelivery, AtThePadsRateMostPacketsAreFullAndSomeShort) {
    const std::vector<Arrival> stream = PadStream(4000);
    const std::vector<UsbChunk> sent = Deliver(stream, {});
    ExpectSound(stream, sent, 16);
    std::size_t full = 0;
    for (const UsbChunk& c : sent) full += c.bytes.size() == UsbAdapter::kPacketBytes;
    EXPECT_GT(full, sent.size() * 3 / 4);
    EXPECT_LT(full, sent.size()) << "now and then a short packet";
    // 62 bytes fill in 15.5 ms at 4,000 bytes/s: about 65 packets a second.
    EXPECT_GT(sent.size(), 4000u * 10 / 62);
}

TEST(UsbDelivery, TheTimerSendsWhatWaitsAfterAPause) {
    UsbAdapter adapter;
    adapter.shortOneIn = 0;
    std::vector<Arrival> stream = PadStream(3);      // 30 bytes at 0..5 ms
    std::vector<Arrival> later = PadStream(3, 100);  // after a pause
    for (auto& a : later)
        for (auto& b : a.bytes) b = static_cast<std::uint8_t>(b + 30);
    stream.insert(stream.end(), later.begin(), later.end());
    const std::vector<UsbChunk> sent = Deliver(stream, adapter);
    ExpectSound(stream, sent, 16);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_DOUBLE_EQ(sent[0].atMs, 16);  // the first byte's timer
    EXPECT_EQ(sent[0].bytes.size(), 30u);
    EXPECT_DOUBLE_EQ(sent[1].atMs, 116);  // and at the end of the stream
}

TEST(UsbDelivery, TheLatencyTimerIsTheAdaptersSetting) {
    UsbAdapter adapter;
    adapter.latencyMs = 2;
    adapter.shortOneIn = 0;
    const std::vector<Arrival> stream = PadStream(400);
    const std::vector<UsbChunk> sent = Deliver(stream, adapter);
    ExpectSound(stream, sent, 2);
    // At 2 ms the timer runs out before a frame's 2.5 ms: one packet a frame.
    EXPECT_EQ(sent.size(), 400u);
}

}  // namespace
