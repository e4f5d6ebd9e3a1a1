#include "entry/driver_app.h"

#include "config/key.h"
#include "config/load_settings.h"
#include "core/driver.h"
#include "core/driver_state.h"
#include "entry/module.h"

CDriverApp theApp;

// The settings, read once through the settings key, then the device
// description, the worker with its events and the driver object, made with
// them (InstallDriver). Loading starts no thread and opens no port.
BOOL CDriverApp::InitInstance() {
    CKey key;
    DriverState settings;
    LoadSettings(key, &settings);
    return InstallDriver(settings, key) ? 1 : 0;
}

// The queued points go with their contexts when the driver object goes.
int CDriverApp::ExitInstance() {
    if (CDriver* driver = LoadedDriver()) driver->EndSource();
    return 0;
}
