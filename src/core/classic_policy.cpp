#include "core/classic_policy.h"

// The context calls add lcMsgBase to Wintab's default numbers (0x7FF0 +
// offset), so a base of 0 gives the defaults; the reader's messages keep
// the default numbers whatever the base. Both kept as this driver has
// always numbered them.
UINT CClassicPolicy::ContextCallMessage(UINT msgBase, UINT offset) const {
    return msgBase + WT_DEFBASE + offset;
}

UINT CClassicPolicy::ReaderMessage(UINT, UINT offset) const { return WT_DEFBASE + offset; }

const CProfilePolicy& ClassicPolicy() {
    static const CClassicPolicy policy;
    return policy;
}
