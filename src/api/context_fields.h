// A context record one field at a time, as WTInfo answers the context
// categories (WTI_DEFCONTEXT, WTI_DEFSYSCTX, WTI_DDCTXS, WTI_DSCTXS) by
// their CTX_ indexes.
#pragma once

#include "wintab/wintab.h"

// The categories that answer a context record.
bool IsContextCategory(UINT wCategory);
// An index of one field, CTX_NAME .. CTX_MAX (0 asks for the whole record).
inline bool IsContextField(UINT nIndex) { return nIndex >= CTX_NAME && nIndex <= CTX_MAX; }

// Index 0: the whole record; a field's index: that field alone; either way
// its size is the answer. Any other index answers 0 and writes nothing.
UINT ContextFieldAnswer(const LOGCONTEXTA& ctx, UINT nIndex, LPVOID out);
