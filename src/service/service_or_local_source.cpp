#include "service/service_or_local_source.h"

#include <utility>

#include "core/api_trace.h"
#include "service/service_program.h"

CServiceOrLocalSource::CServiceOrLocalSource(ServiceSourceSettings service,
                                             std::unique_ptr<IPointSource> local)
    : m_service(std::move(service)), m_local(std::move(local)), m_lock(platform::CreateLock()) {}

CServiceOrLocalSource::~CServiceOrLocalSource() {
    CServiceOrLocalSource::End();
    platform::DestroyLock(m_lock);
}

IPointSource::EStart CServiceOrLocalSource::Start(IPointSink* sink) {
    platform::LockGuard guard(m_lock);
    if (Active() != nullptr && Active()->Started()) return EStart::kAlreadyStarted;
    m_sink = sink;
    if (m_service.Start(sink) == EStart::kStarted) {
        if (TraceOn()) TraceLine("%s", kServiceReadsLine);
        m_active = &m_service;
        return EStart::kStarted;
    }
    if (TraceOn()) TraceLine("pad service: none answers; the pad is read in-process");
    m_lastLaunchMs = platform::Clock().NowMs();
    // What the service kept of the contexts is old by the time it answers:
    // the driver hands it the contexts as they are then.
    m_service.ForgetContexts();
    m_active = m_local.get();
    return m_local->Start(sink);
}

bool CServiceOrLocalSource::Started() { return Active() != nullptr && Active()->Started(); }

void CServiceOrLocalSource::Run() {
    if (Active() == m_local.get()) {
        platform::LockGuard guard(m_lock);
        TryServiceAgain();
    }
    if (IPointSource* active = Active()) active->Run();
}

void CServiceOrLocalSource::TryServiceAgain() {
    if (Active() != m_local.get() || !m_local->Started()) return;
    // A program that could not be started is not started again at every
    // enable, only every few seconds; in between only a service that
    // answers at once is taken.
    const std::uint32_t now = platform::Clock().NowMs();
    const bool launch = now - m_lastLaunchMs >= kRelaunchMs;
    if (launch) m_lastLaunchMs = now;
    using EReach = CServicePointSource::EReach;
    if (m_service.Reach(m_sink, launch ? EReach::kStartingIt : EReach::kIfAnswering) !=
        EStart::kStarted)
        return;
    // The service has none of the contexts yet, so it routes nothing here
    // before the in-process reader has ended.
    m_local->End();
    m_active = &m_service;
    if (TraceOn()) {
        TraceLine("pad service: one answers at this enable; the in-process reader ends");
        TraceLine("%s", kServiceReadsLine);
    }
}

void CServiceOrLocalSource::Stop(std::uint32_t lingerMs) {
    if (IPointSource* active = Active()) active->Stop(lingerMs);
}

void CServiceOrLocalSource::End() {
    platform::LockGuard guard(m_lock);
    if (IPointSource* active = Active()) active->End();
    // The contexts closed with it (a classic WTClose) or are handed over
    // again at the next start.
    m_service.ForgetContexts();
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
