#include "entry/module.h"

#include <memory>
#include <new>
#include <string>

#include "acquisition/acquisition_worker.h"
#include "api/device_info.h"
#include "config/device_key.h"
#include "config/key.h"
#include "config/load_settings.h"
#include "config/port_setting.h"
#include "core/api_trace.h"
#include "core/driver.h"
#include "entry/driver_app.h"
#include "entry/program_record.h"
#include "entry/service_choice.h"

namespace {

// The sources the load made, by type; the driver owns them. Written only
// while the driver loads and unloads.
CAcquisitionWorker* g_pWorker = nullptr;
CServiceOrLocalSource* g_pServiceSource = nullptr;

void DestroyDriverObjects() {
    CDriver* driver = LoadedDriver();
    SetLoadedDriver(nullptr);
    g_pWorker = nullptr;
    g_pServiceSource = nullptr;
    delete driver;
}

// The load's settings in the log's first line; a port setting that names
// no port is said, with the text stored, in the next.
void TraceLoad(const DriverState& s, CKey& key) {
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
    const std::string problem = PortSettingProblem(ReadPortSetting(key));
    if (!problem.empty())
        TraceLine("settings: %s", problem.c_str());
    else
        TraceLine("settings: protocol mode %d reads no port setting: no port is opened",
                  static_cast<int>(s.nProtocolMode));
}

// given: the settings to load with; null: InitInstance reads them.
bool Load(const DriverState* given) {
    if (LoadedDriver() != nullptr) return true;
    // The settings key, open for what the load reads beside InitInstance.
    CKey key;
    // Before anything else: the log is read with the settings, once a load.
    OpenTrace(TraceFileSetting(key).c_str());
    const bool made = given ? InstallDriver(*given, key) : theApp.InitInstance() != 0;
    if (!made) {
        if (TraceOn()) TraceLine("driver not loaded: its objects could not be made");
        theApp.ExitInstance();
        DestroyDriverObjects();
        CloseTrace();
        return false;
    }
    CDriver& driver = *LoadedDriver();
    TraceLoad(driver.Settings(), key);
    g_pServiceSource = ChooseServiceSource(driver, key);
    driver.SetProfileObserver(&RecordProgram);
    return true;
}

}  // namespace

bool InstallDriver(const DriverState& settings, CKey& key) {
    const DeviceDescription device = SetupDeviceInfo(settings);
    // The decoders are built with the stored device key.
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(key, deviceKey);
    std::unique_ptr<CAcquisitionWorker> worker(new (std::nothrow)
                                                   CAcquisitionWorker(settings, deviceKey));
    // Nothing later would notice a missing event: refuse to load instead.
    if (worker == nullptr || !worker->HasEvents()) return false;
    CAcquisitionWorker* reader = worker.get();
    // The contexts and their queues come with the driver, all empty.
    auto* driver = new (std::nothrow) CDriver(settings, device, std::move(worker));
    if (driver == nullptr) return false;
    g_pWorker = reader;
    SetLoadedDriver(driver);
    return true;
}

CAcquisitionWorker* InProcessWorker() { return g_pWorker; }
CServiceOrLocalSource* ServiceSource() { return g_pServiceSource; }

bool DriverLoad() { return Load(nullptr); }
bool DriverLoad(const DriverState& settings) { return Load(&settings); }

void DriverUnload() {
    if (LoadedDriver() == nullptr) return;
    // Ends the source while the driver is still published, because ExitInstance looks it up.
    theApp.ExitInstance();
    DestroyDriverObjects();
    if (TraceOn()) TraceLine("driver unloaded");
    CloseTrace();
}

bool DriverIsLoaded() { return LoadedDriver() != nullptr; }
