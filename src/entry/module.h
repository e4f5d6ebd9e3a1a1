// Loading and unloading the driver module. On Windows DllMain drives these
// (process attach and detach); natively the host calls them, so tests can
// load and unload again.
//
// A load, in one line: the settings key is opened for the load's own
// reads and the log is begun; InitInstance reads the settings and makes the
// driver object with them (InstallDriver); the load's lines go to the log,
// the pad service is chosen, and the program is recorded from the first
// call on.
#pragma once

class CAcquisitionWorker;
class CKey;
class CServiceOrLocalSource;
struct DriverState;

// false: the load failed and everything built has been taken down again.
bool DriverLoad();
// The same load with these settings instead of the ones InitInstance reads:
// for hosts that choose them (tests, the inkslab tool's profile).
bool DriverLoad(const DriverState& settings);
// ExitInstance, then the driver object is destroyed.
void DriverUnload();
bool DriverIsLoaded();

// InitInstance's steps once the settings are read: the device description
// for their protocol mode, the in-process worker (its decoders with the
// device key read through the open settings key, its events), and the
// driver object made with all three, installed as the loaded one. false
// when an object or event could not be made; nothing is installed then.
bool InstallDriver(const DriverState& settings, CKey& key);

// What the load made, by type, for tests that look inside: the in-process
// worker (the driver's source, or the pad service's fallback), and the pad
// service's source when the load chose it. Null when not loaded (or not
// chosen).
CAcquisitionWorker* InProcessWorker();
CServiceOrLocalSource* ServiceSource();
