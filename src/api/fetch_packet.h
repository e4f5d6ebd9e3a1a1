// Takes the oldest queued point and turns it into a full packet.
#pragma once

#include "api/packet_layout.h"

// 1: the head point was taken off the queue, mapped with ctx and deleted;
// 0: the queue was empty and pkt is untouched.
BOOL FetchPacket(HCTX hCtx, const LOGCONTEXTA& ctx, FullPacket* pkt);

// A newly opened context starts with the tip up (relative buttons report
// the change from there).
void ResetPacketButtons();
