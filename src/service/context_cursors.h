// The system cursors of the process's contexts as the pad service is told
// them: a context opened with CXO_SYSTEM moves the cursor through its lcSys*
// fields while its strokes go on, and the service moves it. Kept so that a
// change is sent once, and everything again after a reconnection.
#pragma once

#include <optional>
#include <vector>

#include "core/context_table.h"
#include "service/wire_format.h"

// The cursor of a system context; none for any other.
std::optional<padwire::ContextCursor> CursorOf(const ContextView& view);

class CContextCursors {
public:
    // The open contexts, top first: the cursors that are new or changed
    // (to be sent); the ones of contexts gone or no longer system ones are
    // forgotten (the service goes by the context's options).
    std::vector<padwire::ContextCursor> Update(const std::vector<ContextView>& topFirst);
    const std::vector<padwire::ContextCursor>& All() const { return m_kept; }

private:
    std::vector<padwire::ContextCursor> m_kept;
};
