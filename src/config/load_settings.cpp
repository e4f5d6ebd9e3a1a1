// TEMPORARY SEAM until the settings load lands: mode 0 defaults.
#include "config/load_settings.h"

#include "core/driver_state.h"

void LoadSettings(DriverState* state) {
    state->nProtocolMode = 0;
    state->nPressureThreshold = 5;
    state->nSumLen = 4;
    state->nPortSpeed = 115200;
    state->nPortNumber = 1;
}
