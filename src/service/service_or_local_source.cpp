/*
 * Start chooses the service source or the local one and publishes it in the atomic m_active, to
 * which Run, Stop and End forward when it is not null. Start and End hold m_lock throughout, so a
 * choice and an ending cannot interleave. Run and Stop read the pointer without the lock, so
 * neither waits for a Start still connecting.
 */
#include "service/service_or_local_source.h"

#include <utility>

#include "core/api_trace.h"
#include "service/service_program.h"

CServiceOrLocalSource::CServiceOrLocalSource(ServiceSourceSettings service,
                                             std::unique_ptr<IPointSource> local,
                                             std::function<bool()> mayUseService)
    : m_service(std::move(service)),
      m_local(std::move(local)),
      m_mayUseService(std::move(mayUseService)),
      m_lock(platform::CreateLock()) {}

CServiceOrLocalSource::~CServiceOrLocalSource() {
    CServiceOrLocalSource::End();
    platform::DestroyLock(m_lock);
}

IPointSource::EStart CServiceOrLocalSource::Start(IPointSink* sink) {
    platform::LockGuard guard(m_lock);
    if (Active() != nullptr && Active()->Started()) return EStart::kAlreadyStarted;
    // An empty check counts as permission; a refusal skips the service without a connection
    // attempt.
    const bool allowed = !m_mayUseService || m_mayUseService();
    if (allowed && m_service.Start(sink) == EStart::kStarted) {
        if (TraceOn()) TraceLine("%s", kServiceReadsLine);
        m_active = &m_service;
        return EStart::kStarted;
    }
    if (TraceOn())
        TraceLine(allowed ? "pad service: none answers; the pad is read in-process"
                          : "pad service: not for a classic context; the pad is read in-process");
    // Set even if the local start then fails: Started asks the source itself, so a later Start can
    // choose again.
    m_active = m_local.get();
    return m_local->Start(sink);
}

bool CServiceOrLocalSource::Started() { return Active() != nullptr && Active()->Started(); }

void CServiceOrLocalSource::Run() {
    if (IPointSource* active = Active()) active->Run();
}

void CServiceOrLocalSource::Stop(std::uint32_t lingerMs) {
    if (IPointSource* active = Active()) active->Stop(lingerMs);
}

void CServiceOrLocalSource::End() {
    platform::LockGuard guard(m_lock);
    if (IPointSource* active = Active()) active->End();
    m_active = nullptr;
}

void CServiceOrLocalSource::MirrorContexts(const std::vector<ContextView>& topFirst) {
    // Calls made while the local source or none is active are dropped, not kept for a later
    // service start.
    if (Active() == &m_service) m_service.MirrorContexts(topFirst);
}

void CServiceOrLocalSource::MirrorOverlap(HCTX handle, bool toTop) {
    if (Active() == &m_service) m_service.MirrorOverlap(handle, toTop);
}
