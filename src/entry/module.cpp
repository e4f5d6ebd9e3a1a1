#include "entry/module.h"

#include <memory>
#include <new>

#include "acquisition/acquisition_worker.h"
#include "core/driver.h"
#include "entry/device_key.h"
#include "entry/driver_app.h"
#include "entry/service_choice.h"
#include "service/service_or_local_source.h"

namespace {

void DestroyDriverObjects() {
    CDriver* driver = LoadedDriver();
    SetLoadedDriver(nullptr);
    delete driver;
}

}  // namespace

CAcquisitionWorker* InProcessWorker() {
    CDriver* driver = LoadedDriver();
    if (driver == nullptr) return nullptr;
    IPointSource* source = driver->Source();
    // Behind the pad service, the in-process worker is its fallback.
    if (auto* either = dynamic_cast<CServiceOrLocalSource*>(source)) source = &either->Local();
    return dynamic_cast<CAcquisitionWorker*>(source);
}

bool DriverLoad() {
    if (LoadedDriver() != nullptr) return true;
    // PadSKey is read while the decoders are built, before InitInstance.
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    auto* driver = new (std::nothrow) CDriver();
    if (driver != nullptr) {
        driver->InstallSource(std::make_unique<CAcquisitionWorker>(driver->Settings(), deviceKey));
        SetLoadedDriver(driver);
    }
    if (driver == nullptr || !theApp.InitInstance()) {
        theApp.ExitInstance();
        DestroyDriverObjects();
        return false;
    }
    ChooseServiceSource(*driver);
    return true;
}

void DriverUnload() {
    if (LoadedDriver() == nullptr) return;
    theApp.ExitInstance();
    DestroyDriverObjects();
}

bool DriverIsLoaded() { return LoadedDriver() != nullptr; }
