#pragma once
#include "platform/platform.h"
struct DriverState;
// Opens and configures "COM<nPortNumber>"; nullptr (INVALID_HANDLE_VALUE)
// on failure, with the 1 ms timer resolution given back.
platform::Port OpenPort(DriverState* state);
// Closes an open port (DTR and RTS dropped, timer resolution given back);
// the variable holds nullptr afterwards.
void ClosePort(platform::Port* port);
