#include "entry/module.h"

#include <memory>
#include <new>
#include <string>

#include "acquisition/acquisition_worker.h"
#include "config/load_settings.h"
#include "config/port_setting.h"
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

// The load's settings in the log's first line; a port setting that names
// no port is said, with the text stored, in the next.
void TraceLoad(const DriverState& s) {
    if (!TraceOn()) return;
    const std::string port =
        s.nPortNumber > 0 ? "port COM" + std::to_string(s.nPortNumber) : std::string("no port");
    TraceLine(
        "driver %s loaded (%d-bit): protocol mode %d, %s at %u bit/s, pressure "
        "threshold %d, averaging %d, compatibility %s",
        INKSLAB_DRIVER_VERSION, static_cast<int>(8 * sizeof(void*)),
        static_cast<int>(s.nProtocolMode), port.c_str(), static_cast<unsigned>(s.nPortSpeed),
        static_cast<int>(s.nPressureThreshold), static_cast<int>(s.nSumLen),
        CompatibilityName(s.eCompatibility));
    if (s.nPortNumber > 0) return;
    const std::string problem = PortSettingProblem(ReadPortSetting());
    if (!problem.empty())
        TraceLine("settings: %s", problem.c_str());
    else
        TraceLine("settings: protocol mode %d reads no port setting: no port is opened",
                  static_cast<int>(s.nProtocolMode));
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
