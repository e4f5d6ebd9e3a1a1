#include "entry/driver_app.h"

#include "acquisition/acquisition_worker.h"
#include "api/device_info.h"
#include "config/load_settings.h"
#include "core/driver.h"
#include "entry/module.h"

CDriverApp theApp;

BOOL CDriverApp::InitInstance() {
    CDriver* driver = LoadedDriver();
    CAcquisitionWorker* worker = InProcessWorker();
    if (driver == nullptr || worker == nullptr) return 0;
    LoadSettings(&driver->SettingsForLoad());
    SetupDeviceInfo(&driver->SettingsForLoad());
    // Nothing later would notice a missing event: refuse to load instead.
    return worker->CreateEvents() ? 1 : 0;
}

// The queued points go with their contexts when the driver object goes.
int CDriverApp::ExitInstance() {
    if (CDriver* driver = LoadedDriver()) driver->EndSource();
    return 0;
}
