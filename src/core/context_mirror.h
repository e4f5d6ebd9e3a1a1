// A point source that routes strokes across processes (the pad service's)
// has to know the process's contexts: the driver hands it the open ones,
// top first, each time their set or their enabled states change, and each
// WTOverlap. Such a source gives its mirror through IPointSource::Mirror.
#pragma once

#include <cstdint>
#include <vector>

#include "core/context_table.h"

// A context crosses to the service as its handle's value, 64 bits for 32-
// and 64-bit processes alike; a handle is a number, never dereferenced.
inline std::uint64_t HandleValue(HCTX handle) { return reinterpret_cast<std::uintptr_t>(handle); }
inline HCTX HandleOfValue(std::uint64_t value) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): see above
    return reinterpret_cast<HCTX>(static_cast<std::uintptr_t>(value));
}

class IContextMirror {
public:
    virtual ~IContextMirror() = default;
    virtual void MirrorContexts(const std::vector<ContextView>& topFirst) = 0;
    // WTOverlap moved the context (an open one the mirror has) to the top
    // or the bottom of the order across every process, even where this
    // process's own order did not change.
    virtual void MirrorOverlap(HCTX handle, bool toTop) = 0;
};
