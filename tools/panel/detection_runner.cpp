#include "panel/detection_runner.h"

#include "platform/platform.h"

bool CDetectionRunner::Start(std::vector<SystemPort> ports, PortDone onPort, Finished onEnd,
                             UnlistedPorts unlisted) {
    if (m_thread != nullptr) return false;
    m_ports = std::move(ports);
    m_unlisted = unlisted;
    m_onPort = std::move(onPort);
    m_onEnd = std::move(onEnd);
    m_thread = platform::StartThread(Run, this);
    return m_thread != nullptr;
}

void CDetectionRunner::Wait() {
    if (m_thread == nullptr) return;
    platform::JoinThread(m_thread);
    platform::CloseThread(m_thread);
    m_thread = nullptr;
}

unsigned CDetectionRunner::Run(void* arg) {
    auto* self = static_cast<CDetectionRunner*>(arg);
    const std::vector<PortFinding> findings =
        DetectPads(self->m_ports, self->m_onPort, self->m_unlisted);
    if (self->m_onEnd) self->m_onEnd(findings);
    return 0;
}

const PortFinding* CDetectionRunner::OnePad(const std::vector<PortFinding>& findings) {
    const PortFinding* pad = nullptr;
    for (const PortFinding& f : findings) {
        if (f.state != PortFinding::EState::Pad) continue;
        // A second pad makes the choice unclear: null.
        if (pad) return nullptr;
        pad = &f;
    }
    return pad;
}
