// The point source of a DLL that may use the pad service: the service when
// it can be reached (started if need be), else the in-process reader it was
// given, so a DLL whose service cannot be had still reads the pad. Which one
// is decided at each Start from no source running; a DLL reading in-process
// because no service could be reached tries the service again at each Run
// (an enable) and moves to it once one answers.
#pragma once

#include <atomic>
#include <cstdint>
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
    // Reading in-process for want of a service: the service first, if one
    // answers now (the caller hands it the contexts next, as after any Run).
    void Run() override;
    void Stop(std::uint32_t lingerMs) override;
    void End() override;
    // The contexts go to the service while it is the one reading.
    IContextMirror* Mirror() override { return this; }
    void MirrorContexts(const std::vector<ContextView>& topFirst) override;
    void MirrorOverlap(HCTX handle, bool toTop) override;

    IPointSource& Local() { return *m_local; }
    CServicePointSource& Service() { return m_service; }
    bool UsingService() const { return m_active.load() == &m_service; }

    // A service program is started again, when none answers at a Run, at
    // most this often.
    static constexpr std::uint32_t kRelaunchMs = 5000;

private:
    // The active source, as the last Start chose it.
    IPointSource* Active() const { return m_active.load(); }
    // Reading in-process: moves to the service when one answers (the
    // in-process reader ends, its port and lock given back).
    void TryServiceAgain() REQUIRES(m_lock);

    CServicePointSource m_service;
    std::unique_ptr<IPointSource> m_local;
    // Start, Run's move and End come from any thread: one at a time.
    platform::Lock m_lock;
    std::atomic<IPointSource*> m_active{nullptr};
    IPointSink* m_sink GUARDED_BY(m_lock) = nullptr;
    std::uint32_t m_lastLaunchMs GUARDED_BY(m_lock) = 0;
};
