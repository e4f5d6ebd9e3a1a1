// The context records made by WTOpenA and WTRestore. A record's address is
// its HCTX. Superseded records stay valid (old handles remain harmless)
// until the module unloads, when all are released together.
#pragma once
#include "wintab/wintab.h"

// A new zero-filled record, or null when memory is short. Safe from several
// threads at once.
LOGCONTEXTA* NewContextRecord();
// Releases every record and clears OpenContext, which points at one of them.
void ReleaseContextRecords();
