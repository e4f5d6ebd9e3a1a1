// Takes the oldest queued point and turns it into a full packet.
#pragma once

#include "api/packet_layout.h"
#include "core/context_table.h"

// 1: the head point was taken off the queue, made a packet of the context
// as view shows it (its record, its policy) and deleted; 0: the queue was
// empty and pkt is untouched. hCtx is what pkContext carries.
BOOL FetchPacket(HCTX hCtx, const ContextView& view, CContext& context, FullPacket* pkt);
