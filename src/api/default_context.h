// The default context that WTI_DEFCONTEXT and WTI_DEFSYSCTX describe.
#pragma once

#include "wintab/wintab.h"

inline constexpr char kDefaultContextName[] = "TmpCtx";

// Fills every field of the record for the current protocol mode; returns
// the record's size, 172.
UINT FillDefaultContext(LOGCONTEXTA* ctx);

// The standard profile's default context (system: WTI_DEFSYSCTX, else
// WTI_DEFCONTEXT): messages at WT_DEFBASE, every delivered field, and the
// virtual screen as its system rectangle; its output is the input extents,
// or for the system context the system rectangle.
UINT FillStandardDefaultContext(LOGCONTEXTA* ctx, bool system);
