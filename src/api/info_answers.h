// The two sets of WTInfo answers and what the wide entry point needs to
// turn an answer into its W form.
#pragma once

#include <cstddef>

#include "wintab/wintab.h"

// No buffer size is passed: 1000 bytes hold any answer.
inline constexpr UINT kAnySize = 1000;

// The classic answers; lpOutput is not null. Strings count without their
// terminator.
UINT ClassicInfo(UINT wCategory, UINT nIndex, LPVOID lpOutput);
// The standard answers; out is not null and holds kAnySize bytes. Strings
// count their terminator.
UINT StandardInfo(UINT wCategory, UINT nIndex, LPVOID out);

enum class EReplyKind {
    Bytes,     // as it is
    Text,      // one zero-terminated string
    TextList,  // zero-terminated strings, an empty one last
    Context,   // a LOGCONTEXTA
};
EReplyKind ReplyKindOf(UINT wCategory, UINT nIndex);
