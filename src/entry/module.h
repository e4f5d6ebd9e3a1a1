// Loading and unloading the driver module. On Windows DllMain drives these
// (process attach and detach); natively the host calls them, so tests can
// load and unload again.
#pragma once

class CAcquisitionWorker;

// Builds the driver object (with the in-process worker as its point
// source) and runs InitInstance. false: the load failed and everything
// built has been taken down again.
bool DriverLoad();
// ExitInstance, then the driver object is destroyed.
void DriverUnload();
bool DriverIsLoaded();
// The loaded driver's in-process worker, or null.
CAcquisitionWorker* InProcessWorker();
