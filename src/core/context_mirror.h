// A point source that routes strokes across processes (the pad service's)
// has to know the process's contexts: the driver hands it the open ones,
// top first, each time their set or their enabled states change.
#pragma once

#include <vector>

#include "core/context_table.h"

class IContextMirror {
public:
    virtual ~IContextMirror() = default;
    virtual void MirrorContexts(const std::vector<ContextView>& topFirst) = 0;
};
