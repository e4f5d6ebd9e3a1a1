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

// The classic default context as auto answers it before any evidence: the
// classic record with the standard one's output rectangle (the input
// extents; for the system context the screen, and the screen as its system
// rectangle too). An output of 0 maps every point to the origin, so no
// client opens it as given; one that sets its own sees no difference.
UINT FillAutoDefaultContext(LOGCONTEXTA* ctx, bool system);
