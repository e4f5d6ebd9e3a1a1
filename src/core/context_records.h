#pragma once
#include "wintab/wintab.h"
// Context records made by WTOpenA and WTRestore. Superseded records stay
// valid (old handles remain harmless) until the module unloads.
LOGCONTEXTA* NewContextRecord();  // zero-filled
void ReleaseContextRecords();
