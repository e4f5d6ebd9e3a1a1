// CServiceWatch: this session's pad service asked, now and then, off the
// window's thread, what it reads. The test area's driver says only that the
// service serves it; the port the service reads is its own word, and it may
// not be the one the settings name (it reads the settings it started with).
// The answer goes to a callback on the asking thread, which the window turns
// into a posted message, so that a slow answer never stalls the window.
#pragma once

#include <cstdint>
#include <functional>

#include "common/pad_service_report.h"
#include "platform/platform.h"

class CServiceWatch {
public:
    using Answered = std::function<void(const PadServiceState&)>;

    explicit CServiceWatch(Answered onAnswer) : m_onAnswer(std::move(onAnswer)) {}
    ~CServiceWatch() { Wait(); }
    CServiceWatch(const CServiceWatch&) = delete;
    CServiceWatch& operator=(const CServiceWatch&) = delete;

    // Asks again unless an ask is under way or the last began less than
    // everyMs before nowMs. False when no thread could be started.
    bool AskEvery(std::uint32_t nowMs, std::uint32_t everyMs);
    // The next AskEvery asks, however recent the last ask.
    void AskSoon() { m_asked = false; }
    // Waits for an ask under way (its answer is bounded in time).
    void Wait();

private:
    static unsigned Run(void* self);

    Answered m_onAnswer;
    platform::Thread m_thread = nullptr;
    bool m_asked = false;
    std::uint32_t m_lastMs = 0;
};
