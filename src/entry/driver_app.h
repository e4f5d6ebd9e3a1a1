// CDriverApp: the application object that carries the module's start-up and
// shut-down steps.
#pragma once

#include "wintab/wintab.h"

class CDriverApp {
public:
    BOOL InitInstance();
    int ExitInstance();
};

extern CDriverApp theApp;
