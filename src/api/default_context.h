// The default context that WTI_DEFCONTEXT and WTI_DEFSYSCTX describe.
#pragma once

#include "wintab/wintab.h"

inline constexpr char kDefaultContextName[] = "TmpCtx";

// Fills every field of the record for the current protocol mode; returns
// the record's size, 172.
UINT FillDefaultContext(LOGCONTEXTA* ctx);
