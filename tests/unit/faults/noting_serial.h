// A serial line that passes every call to another one (the real line, in
// the pseudo-terminal tests) and counts what the fault tests look at.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

// Whether the line settings were taken, and how many reads were made.
class CNotingSerial : public platform::ISerial {
public:
    explicit CNotingSerial(platform::ISerial& real) : m_real(real) {}
    platform::Port Open(const char* n) override { return m_real.Open(n); }
    bool GetSettings(platform::Port p, platform::LineSettings* s) override { return m_real.GetSettings(p, s); }
    bool SetSettings(platform::Port p, const platform::LineSettings& s) override {
        const bool ok = m_real.SetSettings(p, s);
        (ok ? m_taken : m_refused) += 1;
        return ok;
    }
    bool SetTimeouts(platform::Port p, const platform::LineTimeouts& t) override { return m_real.SetTimeouts(p, t); }
    bool SetQueueSizes(platform::Port p, std::uint32_t i, std::uint32_t o) override { return m_real.SetQueueSizes(p, i, o); }
    bool SetEventMask(platform::Port p, std::uint32_t m) override { return m_real.SetEventMask(p, m); }
    bool PurgeReceive(platform::Port p) override { return m_real.PurgeReceive(p); }
    bool SetBreak(platform::Port p, bool on) override { return m_real.SetBreak(p, on); }
    bool ClearErrors(platform::Port p) override { return m_real.ClearErrors(p); }
    bool ReadByte(platform::Port p, std::uint8_t* b, std::uint32_t* c) override {
        ++m_reads;
        return m_real.ReadByte(p, b, c);
    }
    void Close(platform::Port p) override { m_real.Close(p); }

    std::atomic<int> m_taken{0};
    std::atomic<int> m_refused{0};
    std::atomic<std::uint64_t> m_reads{0};

private:
    platform::ISerial& m_real;
};
