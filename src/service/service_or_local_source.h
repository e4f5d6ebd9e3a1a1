// The point source of a DLL that may use the pad service: the service when
// it can be reached (started if need be), else the in-process reader it was
// given, so a DLL whose service cannot be had still reads the pad. Which
// one is decided at each Start from no source running.
#pragma once

#include <atomic>
#include <memory>

#include "core/context_mirror.h"
#include "core/point_source.h"
#include "platform/platform.h"
#include "service/service_point_source.h"

class CServiceOrLocalSource : public IPointSource, public IContextMirror {
public:
    CServiceOrLocalSource(ServiceSourceSettings service, std::unique_ptr<IPointSource> local);
    ~CServiceOrLocalSource() override;
    CServiceOrLocalSource(const CServiceOrLocalSource&) = delete;
    CServiceOrLocalSource& operator=(const CServiceOrLocalSource&) = delete;

    EStart Start(IPointSink* sink) override;
    bool Started() override;
    void Run() override;
    void Stop(std::uint32_t lingerMs) override;
    void End() override;
    void MirrorContexts(const std::vector<ContextView>& topFirst) override;

    IPointSource& Local() { return *m_local; }
    bool UsingService() const { return m_active.load() == &m_service; }

private:
    // The active source, as the last Start chose it.
    IPointSource* Active() const { return m_active.load(); }

    CServicePointSource m_service;
    std::unique_ptr<IPointSource> m_local;
    // Start and End come from any thread, on their own: one at a time.
    platform::Lock m_lock;
    std::atomic<IPointSource*> m_active{nullptr};
};
