// The messages a context receives, as offsets from Wintab's default
// numbering; the context's policy turns an offset into a message number.
#pragma once

#include "wintab/wintab.h"

inline constexpr UINT kOffsetPacket = WT_PACKET - WT_DEFBASE;
inline constexpr UINT kOffsetCtxOpen = WT_CTXOPEN - WT_DEFBASE;
inline constexpr UINT kOffsetCtxClose = WT_CTXCLOSE - WT_DEFBASE;
inline constexpr UINT kOffsetCtxUpdate = WT_CTXUPDATE - WT_DEFBASE;
inline constexpr UINT kOffsetCtxOverlap = WT_CTXOVERLAP - WT_DEFBASE;
inline constexpr UINT kOffsetProximity = WT_PROXIMITY - WT_DEFBASE;
inline constexpr UINT kOffsetInfoChange = WT_INFOCHANGE - WT_DEFBASE;
inline constexpr UINT kOffsetCsrChange = WT_CSRCHANGE - WT_DEFBASE;

// WT_PROXIMITY's lParam: low word entering (1) or leaving (0) the context,
// high word "hardware proximity changed". At open both words say so.
inline constexpr LPARAM kProximityEnter = 0x00010001;
inline constexpr LPARAM kProximityLeave = 0x00010000;
inline constexpr DWORD kOpenProximity = 0xFFFFFFFF;
