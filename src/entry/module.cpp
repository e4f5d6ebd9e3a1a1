#include "entry/module.h"

#include <memory>
#include <new>

#include "acquisition/acquisition_worker.h"
#include "acquisition/packet_clock.h"
#include "core/driver.h"
#include "core/line_list.h"
#include "decoding/decoder_instances.h"
#include "entry/device_key.h"
#include "entry/driver_app.h"

namespace {

void DestroyDriverObjects() {
    CDriver* driver = LoadedDriver();
    SetLoadedDriver(nullptr);
    delete driver;
    DestroyDecoders();
    DestroyPacketQueue();
}

}  // namespace

CAcquisitionWorker* InProcessWorker() {
    CDriver* driver = LoadedDriver();
    return driver ? dynamic_cast<CAcquisitionWorker*>(driver->Source()) : nullptr;
}

bool DriverLoad() {
    if (LoadedDriver() != nullptr) return true;
    ResetPacketClock();
    CreatePacketQueue();
    // PadSKey is read while the decoders are built, before InitInstance.
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    CreateDecoders(deviceKey);
    auto* driver = new (std::nothrow) CDriver();
    if (driver != nullptr) {
        driver->InstallSource(std::make_unique<CAcquisitionWorker>(driver->Settings()));
        SetLoadedDriver(driver);
    }
    if (driver == nullptr || !theApp.InitInstance()) {
        theApp.ExitInstance();
        DestroyDriverObjects();
        return false;
    }
    return true;
}

void DriverUnload() {
    if (LoadedDriver() == nullptr) return;
    theApp.ExitInstance();
    DestroyDriverObjects();
}

bool DriverIsLoaded() { return LoadedDriver() != nullptr; }
