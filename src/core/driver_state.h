// DriverState: the one record shared by the API side and the acquisition
// worker, and the other driver-wide data.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/profile.h"
#include "platform/platform.h"
#include "wintab/wintab.h"

class CPacketQueue;

struct DriverState {
    platform::Event hRequestEvent;  // a request from the API side is pending
    platform::Event hRunEvent;      // the port is to be open and read
    platform::Event hStopEvent;     // the port is to be closed
    platform::Event hQuitEvent;     // close the port and end the worker
    // Written by WTOpenA while the worker may read it: stored whole.
    std::atomic<HWND> hOwnerWnd;
    CPacketQueue* pQueue;
    std::int32_t nPressureThreshold;
    std::int32_t nSumLen;
    std::int32_t nPortNumber;
    std::uint32_t nPortSpeed;
    std::int32_t nProtocolMode;
    ECompatibility eCompatibility;  // the Compatibility setting
    BOOL bQuit;  // the worker has taken a quit request
    // Raised by the API side after it has set a request's events, so that a
    // worker working through bytes that arrived together looks at the
    // events only when there is something new; cleared by the worker as it
    // looks.
    std::atomic<BOOL> bRequestPosted;
};

extern DriverState g_DriverState;

// The open context: the driver's heap copy of the application's LOGCONTEXTA;
// its address is the HCTX. Replaced whole by WTOpenA while the worker reads.
extern std::atomic<LOGCONTEXTA*> OpenContext;

// The worker's thread object, or null.
extern platform::Thread g_pWorkerThread;

// Pen state across all worker runs: 1 pen up, 0 pen down. Written only by the
// worker; atomic so that a host may read it.
extern std::atomic<BOOL> g_bPenUp;

// A W entry point has been called since load (auto turns standard).
extern std::atomic<BOOL> g_bWideEntryCalled;

// Whether the open context is enabled (WTOpen's flag, then WTEnable's);
// WTGet reports it as CXS_DISABLED.
extern std::atomic<BOOL> g_bContextEnabled;

// Clears every field (the state of a fresh load).
void ResetDriverState();
