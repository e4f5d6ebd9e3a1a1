#include "acquisition/packet_clock.h"

#include "platform/platform.h"

std::uint32_t CPacketClock::NextTimestamp(std::uint32_t stepHalfMs) {
    PacketClock& c = m_state;
    const std::uint32_t now = platform::Clock().NowMs();
    // After a wrap of the millisecond counter the previous stamp lies "in
    // the future"; its complement is the reference on the new side.
    const std::uint32_t reference = c.dwLastRaw > now ? ~c.dwLastStamp : c.dwLastStamp;
    c.dwLastRaw = now;
    if (now < reference + (stepHalfMs >> 1)) {
        // Early: advance by half the step, carrying the odd half millisecond
        // in the accumulator. The sum is taken unmasked so that the 16-bit
        // wrap of the accumulator does not disturb the step.
        const std::uint32_t sum = stepHalfMs + c.wHalfMsAcc;
        const std::uint32_t stamp = reference + (sum >> 1) - (std::uint32_t{c.wHalfMsAcc} >> 1);
        c.wHalfMsAcc = static_cast<std::uint16_t>(sum & 0xFFFF);
        c.dwLastStamp = stamp;
        return stamp;
    }
    c.dwLastStamp = now;
    c.wHalfMsAcc = static_cast<std::uint16_t>((2 * now) & 0xFFFF);
    return now;
}
