// The acquisition as the service runs it: the settings and the device key
// read as the driver reads them at load, and the in-process worker (with its
// decoders), whose points go to the hub instead of to contexts.
#pragma once

#include <memory>

#include "acquisition/acquisition_worker.h"
#include "core/driver_state.h"

class CPadAcquisition {
public:
    CPadAcquisition();
    ~CPadAcquisition();  // ends the worker
    CPadAcquisition(const CPadAcquisition&) = delete;
    CPadAcquisition& operator=(const CPadAcquisition&) = delete;

    // False when the worker's events could not be made.
    bool Ready() const { return m_ready; }
    IPointSource& Source() { return *m_worker; }
    const DriverState& Settings() const { return m_settings; }

private:
    DriverState m_settings{};
    std::unique_ptr<CAcquisitionWorker> m_worker;
    bool m_ready = false;
};
