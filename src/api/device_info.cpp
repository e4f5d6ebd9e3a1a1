// TEMPORARY SEAM until the information categories land.
#include "api/device_info.h"

void SetupDeviceInfo(DriverState*) {}
