#include "core/context_lookup.h"

#include "core/driver_state.h"
#include "core/line_list.h"

QueueContext ContextForHandle(HCTX) { return {OpenContext.load(), PacketQueueIfBuilt()}; }
