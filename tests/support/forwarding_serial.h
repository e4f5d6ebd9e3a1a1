// A serial line that passes every call to another one. Wrappers that watch
// or hold a few calls derive from it and override only those.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class CForwardingSerial : public platform::ISerial {
public:
    // The inner line is not owned and must outlive this wrapper. As it is any ISerial, wrappers
    // can be stacked.
    explicit CForwardingSerial(platform::ISerial& inner) : m_inner(inner) {}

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
    bool ClearErrors(platform::Port p, std::uint32_t* waiting) override {
        return m_inner.ClearErrors(p, waiting);
    }
    bool ReadByte(platform::Port p, std::uint8_t* byte, std::uint32_t* count) override {
        return m_inner.ReadByte(p, byte, count);
    }
    bool ReadWaiting(platform::Port p, std::uint8_t* buffer, std::uint32_t size,
                     std::uint32_t* count) override {
        return m_inner.ReadWaiting(p, buffer, size, count);
    }
    void Close(platform::Port p) override { m_inner.Close(p); }
    bool TakeLock(const char* name, platform::PortLock* lock, std::uint32_t* holder) override {
        return m_inner.TakeLock(name, lock, holder);
    }
    void ReleaseLock(platform::PortLock lock) override { m_inner.ReleaseLock(lock); }

private:
    platform::ISerial& m_inner;
};
