/*
 * Defines the state shared across the driver's code and puts it back to its starting values.
 */
#include "core/driver_state.h"

DriverState g_DriverState{};
std::atomic<LOGCONTEXTA*> OpenContext{nullptr};
platform::Thread g_pWorkerThread = nullptr;
std::atomic<BOOL> g_bPenUp{1};
std::atomic<BOOL> g_bWideEntryCalled{0};
std::atomic<BOOL> g_bContextEnabled{0};

// Fields are reset one by one because a struct with atomic members cannot be assigned whole.
// Handles and pointers are merely cleared, so whatever they refer to must be released beforehand,
// and no thread may still be using the plain fields.
void ResetDriverState() {
    g_DriverState.hRequestEvent = nullptr;
    g_DriverState.hRunEvent = nullptr;
    g_DriverState.hStopEvent = nullptr;
    g_DriverState.hQuitEvent = nullptr;
    g_DriverState.hOwnerWnd.store(nullptr);
    g_DriverState.pQueue = nullptr;
    g_DriverState.nPressureThreshold = 0;
    g_DriverState.nSumLen = 0;
    g_DriverState.nPortNumber = 0;
    g_DriverState.nPortSpeed = 0;
    g_DriverState.nProtocolMode = 0;
    g_DriverState.eCompatibility = ECompatibility::Auto;
    g_DriverState.bQuit = 0;
    g_bWideEntryCalled.store(0);
    g_bContextEnabled.store(0);
    g_DriverState.bRequestPosted.store(0);
    OpenContext.store(nullptr);
    g_pWorkerThread = nullptr;
    g_bPenUp.store(1);
}
