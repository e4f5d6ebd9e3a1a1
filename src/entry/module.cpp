#include "entry/module.h"

#include "acquisition/packet_clock.h"
#include "config/load_settings.h"
#include "core/api_trace.h"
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

const char* CompatibilityName(ECompatibility c) {
    return c == ECompatibility::Classic ? "classic"
           : c == ECompatibility::Standard ? "standard"
                                           : "auto";
}

// The load's settings in the log's first line.
void TraceLoad() {
    if (!TraceOn()) return;
    TraceLine("driver %s loaded (%d-bit): protocol mode %d, port COM%d at %u bit/s, pressure "
              "threshold %d, averaging %d, compatibility %s",
              INKSLAB_DRIVER_VERSION, static_cast<int>(8 * sizeof(void*)),
              static_cast<int>(g_DriverState.nProtocolMode),
              static_cast<int>(g_DriverState.nPortNumber),
              static_cast<unsigned>(g_DriverState.nPortSpeed),
              static_cast<int>(g_DriverState.nPressureThreshold),
              static_cast<int>(g_DriverState.nSumLen),
              CompatibilityName(g_DriverState.eCompatibility));
}
}  // namespace

bool DriverLoad() {
    if (g_loaded) return true;
    // Before anything else: the log is read with the settings, once a load.
    OpenTrace(TraceFileSetting().c_str());
    ResetDriverState();
    ResetPacketClock();
    CreatePacketQueue();
    // PadSKey is read while the decoders are built, before InitInstance.
    BYTE deviceKey[kKeyLength];
    LoadDeviceKey(deviceKey);
    CreateDecoders(deviceKey);
    if (!theApp.InitInstance()) {
        if (TraceOn()) TraceLine("driver not loaded: a control event could not be made");
        theApp.ExitInstance();
        DestroyDriverObjects();
        CloseTrace();
        return false;
    }
    TraceLoad();
    g_loaded = true;
    return true;
}

void DriverUnload() {
    if (!g_loaded) return;
    theApp.ExitInstance();
    DestroyDriverObjects();
    if (TraceOn()) TraceLine("driver unloaded");
    CloseTrace();
    g_loaded = false;
}

bool DriverIsLoaded() { return g_loaded; }
