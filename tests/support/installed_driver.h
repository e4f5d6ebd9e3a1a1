// A driver object of the test's own, installed as the loaded one: the
// settings it is given with the device description a load makes from them,
// an empty context table and no point source. For tests of the answers and
// the packet calls that need no load.
#pragma once

#include "api/device_info.h"
#include "core/driver.h"
#include "core/profile_policy.h"
#include "support/module_queue.h"

class CInstalledDriver {
public:
    explicit CInstalledDriver(const DriverState& settings = {})
        : m_driver(settings, SetupDeviceInfo(settings)) {
        SetLoadedDriver(&m_driver);
    }
    ~CInstalledDriver() { SetLoadedDriver(nullptr); }
    CInstalledDriver(const CInstalledDriver&) = delete;
    CInstalledDriver& operator=(const CInstalledDriver&) = delete;

    CDriver& Driver() { return m_driver; }
    // Opens a context of the policy with the record, enabled.
    ContextRef Open(const CProfilePolicy& policy, const LOGCONTEXTA& record) {
        return m_driver.Contexts().Open(policy, nullptr, record, true);
    }

private:
    CDriver m_driver;
};
