// A serial line that passes every call to another one (the real line, in
// the pseudo-terminal tests) and counts what the fault tests look at.
#pragma once

#include <atomic>
#include <cstdint>

#include "support/forwarding_serial.h"

// Whether the line settings were taken, how many opens failed and how many
// reads were made.
class CNotingSerial : public CForwardingSerial {
public:
    using CForwardingSerial::CForwardingSerial;

    platform::Port Open(const char* name) override {
        platform::Port p = CForwardingSerial::Open(name);
        if (p == nullptr) ++m_failedOpens;
        return p;
    }

    bool SetSettings(platform::Port p, const platform::LineSettings& s) override {
        const bool ok = CForwardingSerial::SetSettings(p, s);
        (ok ? m_taken : m_refused) += 1;
        return ok;
    }
    bool ReadByte(platform::Port p, std::uint8_t* b, std::uint32_t* c) override {
        ++m_reads;
        return CForwardingSerial::ReadByte(p, b, c);
    }

    void Close(platform::Port p) override {
        ++m_closes;
        CForwardingSerial::Close(p);
    }

    std::atomic<int> m_taken{0};
    std::atomic<int> m_closes{0};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_failedOpens{0};
    std::atomic<std::uint64_t> m_reads{0};
};
