// The pad's settings as the service read them when it started, against the
// ones stored now. The service reads them once; a service whose settings
// were changed (a new port, speed or mode, from `inkslab config` or the
// settings window) ends at the next start of reading instead of reading the
// old port, and the drivers that need the pad start a new one, which reads
// them afresh, within about a second.
#pragma once

#include <functional>

#include "core/driver_state.h"
#include "core/point_source.h"

// Whether what the reading goes by differs (the profile does not count:
// each client's driver keeps its own).
bool PadSettingsDiffer(const DriverState& a, const DriverState& b);

// The acquisition, asking at each Run whether the stored settings still are
// the loaded ones; when not, changed() is called and the pad is not read.
class CSettingsWatchedSource : public IPointSource {
public:
    CSettingsWatchedSource(IPointSource& inner, const DriverState& loaded,
                           std::function<DriverState()> stored, std::function<void()> changed)
        : m_inner(inner),
          m_loaded(loaded),
          m_stored(std::move(stored)),
          m_changed(std::move(changed)) {}

    EStart Start(IPointSink* sink) override { return m_inner.Start(sink); }
    bool Started() override { return m_inner.Started(); }
    void Run() override;
    void Stop(std::uint32_t lingerMs) override { m_inner.Stop(lingerMs); }
    void End() override { m_inner.End(); }

private:
    IPointSource& m_inner;
    const DriverState m_loaded;
    std::function<DriverState()> m_stored;
    std::function<void()> m_changed;
};
