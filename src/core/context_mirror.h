// A point source that routes strokes across processes (the pad service's)
// has to know the process's contexts: the driver hands it the open ones,
// top first, each time their set or their enabled states change, and each
// WTOverlap.
#pragma once

#include <vector>

#include "core/context_table.h"

class IContextMirror {
public:
    virtual ~IContextMirror() = default;
    virtual void MirrorContexts(const std::vector<ContextView>& topFirst) = 0;
    // WTOverlap moved the context (an open one the mirror has) to the top
    // or the bottom of the order across every process, even where this
    // process's own order did not change.
    virtual void MirrorOverlap(HCTX handle, bool toTop) = 0;
};
