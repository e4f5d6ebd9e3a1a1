#include "entry/module.h"

#include "acquisition/packet_clock.h"
#include "core/context_records.h"
#include "core/driver_state.h"
#include "core/line_list.h"
#include "decoding/decoder_instances.h"
#include "entry/device_key.h"
#include "entry/driver_app.h"

namespace {
bool g_loaded = false;

void DestroyDriverObjects() {
    DestroyDecoders();
    ReleaseContextRecords();
    DestroyPacketQueue();
}
}  // namespace

bool DriverLoad() {
    if (g_loaded) return true;
    ResetDriverState();
    ResetPacketClock();
    CreatePacketQueue();
    // PadSKey is read while the decoders are built, before InitInstance.
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    CreateDecoders(deviceKey);
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        DestroyDriverObjects();
        return false;
    }
    g_loaded = true;
    return true;
}

void DriverUnload() {
    if (!g_loaded) return;
    theApp.ExitInstance();
    DestroyDriverObjects();
    g_loaded = false;
}

bool DriverIsLoaded() { return g_loaded; }
