// Loading and unloading the driver module. On Windows DllMain drives these
// (process attach and detach); natively the host calls them, so tests can
// load and unload again.
#pragma once

// Plain types only, so that any host can include it.

// Builds the driver-wide objects and runs InitInstance. false: the load
// failed and everything built has been taken down again.
bool DriverLoad();
// ExitInstance, then the driver-wide objects are destroyed.
void DriverUnload();
bool DriverIsLoaded();
