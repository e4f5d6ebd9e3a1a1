// A clock that moves only when told to (or when the code under test sleeps),
// so that timing-dependent behaviour is tested without timing luck.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

class CManualClock : public platform::IClock {
public:
    explicit CManualClock(std::uint32_t start = 1000) : m_now(start) {}

    std::uint32_t NowMs() override { return m_now.load(); }
    void BeginPeriod() override { ++m_periodDepth; ++m_beginCalls; }
    void EndPeriod() override { --m_periodDepth; ++m_endCalls; }
    // Sleeping advances the clock instead of waiting.
    void Sleep(std::uint32_t ms) override { m_now.fetch_add(ms); m_slept.fetch_add(ms); }

    void Set(std::uint32_t now) { m_now.store(now); }
    void Advance(std::uint32_t ms) { m_now.fetch_add(ms); }

    int PeriodDepth() const { return m_periodDepth.load(); }  // begin minus end
    int BeginCalls() const { return m_beginCalls.load(); }
    int EndCalls() const { return m_endCalls.load(); }
    std::uint64_t Slept() const { return m_slept.load(); }

private:
    std::atomic<std::uint32_t> m_now;
    std::atomic<int> m_periodDepth{0};
    std::atomic<int> m_beginCalls{0};
    std::atomic<int> m_endCalls{0};
    std::atomic<std::uint64_t> m_slept{0};
};

// Installs a clock for the life of a scope.
class CClockInstall {
public:
    explicit CClockInstall(platform::IClock* c) { platform::InstallClock(c); }
    ~CClockInstall() { platform::InstallClock(nullptr); }
};
