// The context records made by WTOpenA and WTRestore. A record's address is
// its HCTX. Superseded records stay valid (old handles remain harmless)
// until the module unloads, when all are released together.
#pragma once
#include "wintab/wintab.h"

// A new zero-filled record, or null when memory is short. Safe from several
// threads at once.
LOGCONTEXTA* NewContextRecord();
// Releases every record and clears OpenContext, which points at one of them;
// no context is open afterwards.
void ReleaseContextRecords();

// A context is open from WTOpenA or WTRestore until the WTClose that follows.
// OpenContext outlives the close (the packet calls still read it), so it
// cannot tell by itself.
void MarkContextOpen();
// Whether a context was open; none is afterwards. Safe from several threads:
// only one caller sees true.
bool TakeContextOpen();
