#pragma once
struct DriverState;
// Fills the DeviceInfo block for the protocol mode; once, at load.
void SetupDeviceInfo(DriverState* state);
