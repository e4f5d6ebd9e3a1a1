// The types of the entry points the replay clients look up by name, as the
// applications declare them.
#pragma once

#include "wintab/wintab.h"

namespace wt {

using InfoA = UINT(WINAPI*)(UINT, UINT, LPVOID);
using InfoW = UINT(WINAPI*)(UINT, UINT, LPVOID);
using OpenA = HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL);
using OpenW = HCTX(WINAPI*)(HWND, LOGCONTEXTW*, BOOL);
using Close = BOOL(WINAPI*)(HCTX);
using Enable = BOOL(WINAPI*)(HCTX, BOOL);  // WTEnable and WTOverlap
using PacketsGet = int(WINAPI*)(HCTX, int, LPVOID);
using Packet = BOOL(WINAPI*)(HCTX, UINT, LPVOID);
using GetSetA = BOOL(WINAPI*)(HCTX, LOGCONTEXTA*);  // WTGetA and WTSetA
using GetSetW = BOOL(WINAPI*)(HCTX, LOGCONTEXTW*);
using QueueSizeGet = int(WINAPI*)(HCTX);
using QueueSizeSet = BOOL(WINAPI*)(HCTX, int);
using ExtGetSet = BOOL(WINAPI*)(HCTX, UINT, LPVOID);  // WTExtGet and WTExtSet
// The manager calls the vendor's samples look up.
using MgrOpen = HMGR(WINAPI*)(HWND, UINT);
using MgrClose = BOOL(WINAPI*)(HMGR);
using MgrDefContext = HCTX(WINAPI*)(HMGR, BOOL);
using MgrDefContextEx = HCTX(WINAPI*)(HMGR, UINT, BOOL);

}  // namespace wt
