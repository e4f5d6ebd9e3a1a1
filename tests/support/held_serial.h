// A serial line that passes every call to another one but can hold the
// reader just before a chosen byte, so that a test can make requests at an
// exact point of the stream.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"
#include "support/hold_point.h"

class CHeldSerial : public platform::ISerial {
public:
    explicit CHeldSerial(platform::ISerial& inner) : m_inner(inner) {}

    // The ReadByte call made once `delivered` bytes have come through in all
    // blocks until Release(); 0 holds the next read.
    void HoldBeforeByte(std::uint64_t delivered) { m_hold.Arm(delivered); }
    bool WaitUntilHeld(int timeoutMs = 5000) { return m_hold.WaitUntilHeld(timeoutMs); }
    void Release() { m_hold.Release(); }
    std::uint64_t Delivered() const { return m_delivered.load(); }

    platform::Port Open(const char* name) override { return m_inner.Open(name); }
    bool GetSettings(platform::Port p, platform::LineSettings* s) override {
        return m_inner.GetSettings(p, s);
    }
    bool SetSettings(platform::Port p, const platform::LineSettings& s) override {
        return m_inner.SetSettings(p, s);
    }
    bool SetTimeouts(platform::Port p, const platform::LineTimeouts& t) override {
        return m_inner.SetTimeouts(p, t);
    }
    bool SetQueueSizes(platform::Port p, std::uint32_t in, std::uint32_t out) override {
        return m_inner.SetQueueSizes(p, in, out);
    }
    bool SetEventMask(platform::Port p, std::uint32_t mask) override {
        return m_inner.SetEventMask(p, mask);
    }
    bool PurgeReceive(platform::Port p) override { return m_inner.PurgeReceive(p); }
    bool SetBreak(platform::Port p, bool on) override { return m_inner.SetBreak(p, on); }
    bool ClearErrors(platform::Port p) override { return m_inner.ClearErrors(p); }
    bool ReadByte(platform::Port p, std::uint8_t* byte, std::uint32_t* count) override {
        m_hold.Pass(m_delivered.load());
        bool ok = m_inner.ReadByte(p, byte, count);
        if (ok && count && *count == 1) ++m_delivered;
        return ok;
    }
    void Close(platform::Port p) override { m_inner.Close(p); }

private:
    platform::ISerial& m_inner;
    CHoldPoint m_hold;
    std::atomic<std::uint64_t> m_delivered{0};  // bytes returned by ReadByte
};
