/*
 * Asks the pad service on a worker thread, at most one at a time, and that thread itself calls the
 * callback with the answer.
 */
#include "panel/service_watch.h"

bool CServiceWatch::AskEvery(std::uint32_t nowMs, std::uint32_t everyMs) {
    if (m_thread != nullptr) {
        if (platform::IsThreadRunning(m_thread)) return true;
        Wait();
    }
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 counts as 32 ms.
    if (m_asked && nowMs - m_lastMs < everyMs) return true;
    m_asked = true;
    m_lastMs = nowMs;
    m_thread = platform::StartThread(Run, this);
    return m_thread != nullptr;
}

void CServiceWatch::Wait() {
    if (m_thread == nullptr) return;
    platform::JoinThread(m_thread);
    platform::CloseThread(m_thread);
    m_thread = nullptr;
}

unsigned CServiceWatch::Run(void* arg) {
    auto* self = static_cast<CServiceWatch*>(arg);
    self->m_onAnswer(AskPadService());
    return 0;
}
