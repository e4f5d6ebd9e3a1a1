// The point source of a DLL that may use the pad service: the service when
// it can be reached (started if need be), else the in-process reader it was
// given, so a DLL whose service cannot be had still reads the pad. Which
// one is decided at each Start from no source running: the service only when
// the caller's check allows it then.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "core/context_mirror.h"
#include "core/point_source.h"
#include "platform/platform.h"
#include "service/service_point_source.h"

class CServiceOrLocalSource : public IPointSource, public IContextMirror {
public:
    // mayUseService is asked at each Start (the contexts open then may
    // need their own process to read the port).
    CServiceOrLocalSource(ServiceSourceSettings service, std::unique_ptr<IPointSource> local,
                          std::function<bool()> mayUseService);
    ~CServiceOrLocalSource() override;
    CServiceOrLocalSource(const CServiceOrLocalSource&) = delete;
    CServiceOrLocalSource& operator=(const CServiceOrLocalSource&) = delete;

    EStart Start(IPointSink* sink) override;
    bool Started() override;
    void Run() override;
    void Stop(std::uint32_t lingerMs) override;
    void End() override;
    void MirrorContexts(const std::vector<ContextView>& topFirst) override;
    void MirrorOverlap(HCTX handle, bool toTop) override;

    IPointSource& Local() { return *m_local; }
    CServicePointSource& Service() { return m_service; }
    bool UsingService() const { return m_active.load() == &m_service; }

private:
    // The active source, as the last Start chose it.
    IPointSource* Active() const { return m_active.load(); }

    CServicePointSource m_service;
    std::unique_ptr<IPointSource> m_local;
    std::function<bool()> m_mayUseService;
    // Start and End come from any thread, on their own: one at a time.
    platform::Lock m_lock;
    std::atomic<IPointSource*> m_active{nullptr};
};
