#include "entry/module.h"

#include <memory>
#include <new>

#include "acquisition/acquisition_worker.h"
#include "config/load_settings.h"
#include "core/api_trace.h"
#include "core/driver.h"
#include "entry/device_key.h"
#include "entry/driver_app.h"
#include "entry/program_record.h"
#include "entry/service_choice.h"
#include "service/service_or_local_source.h"

namespace {

void DestroyDriverObjects() {
    CDriver* driver = LoadedDriver();
    SetLoadedDriver(nullptr);
    delete driver;
}

// The load's settings in the log's first line.
void TraceLoad(const DriverState& s) {
    if (!TraceOn()) return;
    TraceLine(
        "driver %s loaded (%d-bit): protocol mode %d, port COM%d at %u bit/s, pressure "
        "threshold %d, averaging %d, compatibility %s",
        INKSLAB_DRIVER_VERSION, static_cast<int>(8 * sizeof(void*)),
        static_cast<int>(s.nProtocolMode), static_cast<int>(s.nPortNumber),
        static_cast<unsigned>(s.nPortSpeed), static_cast<int>(s.nPressureThreshold),
        static_cast<int>(s.nSumLen), CompatibilityName(s.eCompatibility));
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
    // Before anything else: the log is read with the settings, once a load.
    OpenTrace(TraceFileSetting().c_str());
    // PadSKey is read while the decoders are built, before InitInstance.
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    auto* driver = new (std::nothrow) CDriver();
    if (driver != nullptr) {
        driver->InstallSource(std::make_unique<CAcquisitionWorker>(driver->Settings(), deviceKey));
        SetLoadedDriver(driver);
    }
    if (driver == nullptr || !theApp.InitInstance()) {
        if (TraceOn()) TraceLine("driver not loaded: its objects could not be made");
        theApp.ExitInstance();
        DestroyDriverObjects();
        CloseTrace();
        return false;
    }
    TraceLoad(driver->Settings());
    ChooseServiceSource(*driver);
    driver->SetProfileObserver(&RecordProgram);
    return true;
}

void DriverUnload() {
    if (LoadedDriver() == nullptr) return;
    theApp.ExitInstance();
    DestroyDriverObjects();
    if (TraceOn()) TraceLine("driver unloaded");
    CloseTrace();
}

bool DriverIsLoaded() { return LoadedDriver() != nullptr; }
