// How a USB serial adapter hands the pad's bytes to the computer: it
// gathers what arrives on its serial side and sends it up in one USB packet
// of up to 62 bytes (a 64-byte packet less two status bytes) when the
// packet is full, or when its latency timer runs out (16 ms by default)
// with bytes waiting. Its timer is not in step with the pad, so now and
// then a packet goes up short. The driver then reads bursts of several
// frames every few milliseconds instead of one frame every 2.5 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace padsim {

struct UsbChunk {
    double atMs;                      // when it reaches the computer
    std::size_t offset;               // of its first byte in the stream
    std::vector<std::uint8_t> bytes;  // 1 to 62
};

struct UsbAdapter {
    static constexpr std::size_t kPacketBytes = 62;
    double latencyMs = 16;
    // About one packet in this many goes up short (at a length drawn from
    // a fixed sequence, so that runs repeat); 0: never.
    unsigned shortOneIn = 12;
};

class CUsbDelivery {
public:
    explicit CUsbDelivery(const UsbAdapter& adapter = {});

    // Bytes that reach the adapter at atMs (not before the bytes before
    // them); appends the packets the adapter sends up to then.
    void Arrive(double atMs, const std::uint8_t* bytes, std::size_t size,
                std::vector<UsbChunk>* sent);
    // The stream has ended: what the adapter holds goes up when its timer
    // runs out.
    void End(std::vector<UsbChunk>* sent);

private:
    void Send(double atMs, std::vector<UsbChunk>* sent);
    std::size_t NextPacketLength();

    UsbAdapter m_adapter;
    std::vector<std::uint8_t> m_held;
    std::size_t m_offset = 0;    // of the first held byte
    double m_timerEndMs = 0;     // while bytes are held
    std::size_t m_packetLength;  // the packet being filled goes up at this length
    std::uint32_t m_random = 0x2545F491u;
};

}  // namespace padsim
