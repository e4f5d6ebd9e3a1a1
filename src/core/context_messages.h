// The message numbers of a context. Classic contexts keep this driver's
// numbers: the context calls add lcMsgBase to Wintab's default numbers
// (0x7FF0 + offset), and the worker's packet and proximity messages use the
// default numbers whatever the base. A standard context gets every message
// at lcMsgBase + its offset.
#pragma once

#include "wintab/wintab.h"

// offset: WT_PACKET - WT_DEFBASE, WT_CTXOPEN - WT_DEFBASE, ...
inline constexpr UINT kOffsetPacket = WT_PACKET - WT_DEFBASE;
inline constexpr UINT kOffsetCtxOpen = WT_CTXOPEN - WT_DEFBASE;
inline constexpr UINT kOffsetCtxClose = WT_CTXCLOSE - WT_DEFBASE;
inline constexpr UINT kOffsetProximity = WT_PROXIMITY - WT_DEFBASE;
inline constexpr UINT kOffsetCsrChange = WT_CSRCHANGE - WT_DEFBASE;

// Open, close and the open-time proximity message, sent by the context calls.
UINT ContextCallMessage(const LOGCONTEXTA* context, UINT offset);
// Packet, proximity and cursor-change messages, posted by the worker while
// the context may be changed by WTSet: the base is read atomically.
UINT WorkerMessage(LOGCONTEXTA* context, UINT offset);
// The context's options as the worker reads them (atomically, as above).
UINT WorkerOptions(LOGCONTEXTA* context);
// WTSet's store of a new record into the open one, with the two words the
// worker reads written atomically.
void StoreContextRecord(LOGCONTEXTA* context, const LOGCONTEXTA& from);
