/*
 * Bytes gather in m_held until the drawn packet length is reached or the timer has run out, and
 * Send puts them up with their stream offset. The timer is checked only in Arrive and End, so
 * times must not go backwards and End comes last.
 */
#include "usb_delivery.h"

namespace padsim {

CUsbDelivery::CUsbDelivery(const UsbAdapter& adapter) : m_adapter(adapter) {
    m_packetLength = NextPacketLength();
}

std::size_t CUsbDelivery::NextPacketLength() {
    // xorshift32: the same lengths every run.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    const unsigned one = m_adapter.shortOneIn;
    if (one == 0 || m_random % one != 0) return UsbAdapter::kPacketBytes;
    // Gives 1 to 61, so a short packet is never empty or full.
    return 1 + (m_random >> 8) % (UsbAdapter::kPacketBytes - 1);
}

void CUsbDelivery::Send(double atMs, std::vector<UsbChunk>* sent) {
    sent->push_back({atMs, m_offset, m_held});
    m_offset += m_held.size();
    m_held.clear();
    m_packetLength = NextPacketLength();
}

void CUsbDelivery::Arrive(double atMs, const std::uint8_t* bytes, std::size_t size,
                          std::vector<UsbChunk>* sent) {
    // The timer ran out before these came: what it held went up then.
    if (!m_held.empty() && m_timerEndMs <= atMs) Send(m_timerEndMs, sent);
    for (std::size_t i = 0; i < size; ++i) {
        // Set by a packet's first byte; later bytes do not extend it.
        if (m_held.empty()) m_timerEndMs = atMs + m_adapter.latencyMs;
        m_held.push_back(bytes[i]);
        if (m_held.size() >= m_packetLength) Send(atMs, sent);
    }
}

void CUsbDelivery::End(std::vector<UsbChunk>* sent) {
    if (!m_held.empty()) Send(m_timerEndMs, sent);
}

}  // namespace padsim
