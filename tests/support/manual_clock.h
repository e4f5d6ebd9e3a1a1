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
    void BeginPeriod() override {
        ++m_periodDepth;
        ++m_beginCalls;
    }
    void EndPeriod() override {
        --m_periodDepth;
        ++m_endCalls;
    }
    // Sleeping advances the clock instead of waiting.
    void Sleep(std::uint32_t ms) override {
        m_now.fetch_add(ms);
        m_slept.fetch_add(ms);
    }
    // Cut short when either event is set before the pause or by its end
    // (a held sleep lets a test set one meanwhile); a cut pause takes no
    // time.
    bool PauseUnless(std::uint32_t ms, platform::Event e0, platform::Event e1) override {
        if (Set(e0) || Set(e1)) {
            ++m_cutPauses;
            return true;
        }
        Sleep(ms);
        if (Set(e0) || Set(e1)) {
            ++m_cutPauses;
            return true;
        }
        return false;
    }

    void Set(std::uint32_t now) { m_now.store(now); }
    void Advance(std::uint32_t ms) { m_now.fetch_add(ms); }

    int PeriodDepth() const { return m_periodDepth.load(); }  // begin minus end
    int BeginCalls() const { return m_beginCalls.load(); }
    int EndCalls() const { return m_endCalls.load(); }
    std::uint64_t Slept() const { return m_slept.load(); }
    int CutPauses() const { return m_cutPauses.load(); }

private:
    static bool Set(platform::Event e) { return e != nullptr && platform::TestEvent(e); }

    std::atomic<std::uint32_t> m_now;
    std::atomic<int> m_cutPauses{0};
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
