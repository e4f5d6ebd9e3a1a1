#include "entry/driver_app.h"

#include "api/device_info.h"
#include "config/load_settings.h"
#include "core/driver_state.h"
#include "core/line_list.h"
#include "entry/worker_control.h"

CDriverApp theApp;

namespace {
void CloseIfSet(platform::Event& e) {
    if (e) platform::CloseEvent(e);
    e = nullptr;
}
}  // namespace

BOOL CDriverApp::InitInstance() {
    LoadSettings(&g_DriverState);
    SetupDeviceInfo(&g_DriverState);
    g_DriverState.hRequestEvent = platform::CreateManualResetEvent();
    g_DriverState.hRunEvent = platform::CreateManualResetEvent();
    g_DriverState.hStopEvent = platform::CreateManualResetEvent();
    g_DriverState.hQuitEvent = platform::CreateManualResetEvent();
    g_DriverState.bQuit = 0;
    g_DriverState.pQueue = &PacketQueue();
    // Nothing later would notice a missing event: refuse to load instead.
    if (!g_DriverState.hRequestEvent || !g_DriverState.hRunEvent ||
        !g_DriverState.hStopEvent || !g_DriverState.hQuitEvent)
        return 0;
    return 1;
}

int CDriverApp::ExitInstance() {
    EndWorker();
    CloseIfSet(g_DriverState.hRequestEvent);
    CloseIfSet(g_DriverState.hRunEvent);
    CloseIfSet(g_DriverState.hStopEvent);
    CloseIfSet(g_DriverState.hQuitEvent);
    FlushQueue();
    return 0;
}
