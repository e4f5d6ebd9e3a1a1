// The Wintab 1.x vocabulary: basic types, structures and numbers that
// applications compile against. Our own definitions; no code.
#pragma once

#include <cstddef>
#include <cstdint>

// Win32 calling convention for the exported entry points.
#if defined(_WIN32) && defined(__i386__)
#define WINAPI __attribute__((stdcall))
#else
#define WINAPI
#endif

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using LPVOID = void*;
using LPBYTE = BYTE*;
using LPSTR = char*;
using WCHAR = char16_t;  // UTF-16, as the wide (W) entry points speak it
using LPWSTR = WCHAR*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Handles keep their own pointer types (never squeezed into integers).
// HWND__ is the same tag Windows uses, so a window handle passes through
// the platform layer unchanged.
struct HWND__;  // NOLINT(bugprone-reserved-identifier): the tag Windows gives its window handle
using HWND = HWND__*;
struct HCTX__;  // NOLINT(bugprone-reserved-identifier): Windows' handle naming
using HCTX = HCTX__*;
// A manager's handle and a packet hook's (the manager calls).
struct HMGR__;  // NOLINT(bugprone-reserved-identifier): Windows' handle naming
using HMGR = HMGR__*;
struct HWTHOOK__;  // NOLINT(bugprone-reserved-identifier): Windows' handle naming
using HWTHOOK = HWTHOOK__*;

using WTPKT = DWORD;
using FIX32 = DWORD;

// What WTMgrContextEnum calls for each context.
using WTENUMPROC = BOOL(WINAPI*)(HCTX hCtx, LPARAM lParam);

struct AXIS {
    LONG axMin;
    LONG axMax;
    UINT axUnits;
    FIX32 axResolution;
};

struct ORIENTATION {
    int orAzimuth;
    int orAltitude;
    int orTwist;
};

struct ROTATION {
    int roPitch;
    int roRoll;
    int roYaw;
};

constexpr int LC_NAMELEN = 40;

// The context record; LOGCONTEXTA names it in char, LOGCONTEXTW in UTF-16
// (every field after the name then lies 40 bytes further on).
template <class TChar>
struct LogContext {
    TChar lcName[LC_NAMELEN];
    UINT lcOptions;
    UINT lcStatus;
    UINT lcLocks;
    UINT lcMsgBase;
    UINT lcDevice;
    UINT lcPktRate;
    WTPKT lcPktData;
    WTPKT lcPktMode;
    WTPKT lcMoveMask;
    DWORD lcBtnDnMask;
    DWORD lcBtnUpMask;
    LONG lcInOrgX, lcInOrgY, lcInOrgZ;
    LONG lcInExtX, lcInExtY, lcInExtZ;
    LONG lcOutOrgX, lcOutOrgY, lcOutOrgZ;
    LONG lcOutExtX, lcOutExtY, lcOutExtZ;
    FIX32 lcSensX, lcSensY, lcSensZ;
    BOOL lcSysMode;
    int lcSysOrgX, lcSysOrgY;
    int lcSysExtX, lcSysExtY;
    FIX32 lcSysSensX, lcSysSensY;
};
using LOGCONTEXTA = LogContext<char>;
using LOGCONTEXTW = LogContext<WCHAR>;

static_assert(sizeof(AXIS) == 16, "AXIS is 16 bytes");
static_assert(sizeof(LOGCONTEXTW) == 212, "LOGCONTEXTW is 212 bytes");
static_assert(offsetof(LOGCONTEXTW, lcOptions) == 80);
static_assert(offsetof(LOGCONTEXTW, lcSysSensY) == 208);
static_assert(sizeof(ORIENTATION) == 12, "ORIENTATION is 12 bytes");
static_assert(sizeof(ROTATION) == 12, "ROTATION is 12 bytes");
static_assert(sizeof(LOGCONTEXTA) == 172, "LOGCONTEXTA is 172 bytes");
static_assert(offsetof(LOGCONTEXTA, lcOptions) == 40);
static_assert(offsetof(LOGCONTEXTA, lcPktData) == 64);
static_assert(offsetof(LOGCONTEXTA, lcInOrgX) == 84);
static_assert(offsetof(LOGCONTEXTA, lcInExtX) == 96);
static_assert(offsetof(LOGCONTEXTA, lcOutOrgX) == 108);
static_assert(offsetof(LOGCONTEXTA, lcOutExtX) == 120);
static_assert(offsetof(LOGCONTEXTA, lcSensX) == 132);
static_assert(offsetof(LOGCONTEXTA, lcSysMode) == 144);
static_assert(offsetof(LOGCONTEXTA, lcSysSensY) == 168);

// Packet data bits.
constexpr WTPKT PK_CONTEXT = 0x0001;
constexpr WTPKT PK_STATUS = 0x0002;
constexpr WTPKT PK_TIME = 0x0004;
constexpr WTPKT PK_CHANGED = 0x0008;
constexpr WTPKT PK_SERIAL_NUMBER = 0x0010;
constexpr WTPKT PK_CURSOR = 0x0020;
constexpr WTPKT PK_BUTTONS = 0x0040;
constexpr WTPKT PK_X = 0x0080;
constexpr WTPKT PK_Y = 0x0100;
constexpr WTPKT PK_Z = 0x0200;
constexpr WTPKT PK_NORMAL_PRESSURE = 0x0400;
constexpr WTPKT PK_TANGENT_PRESSURE = 0x0800;
constexpr WTPKT PK_ORIENTATION = 0x1000;
constexpr WTPKT PK_ROTATION = 0x2000;

// Messages, as offsets from the message base.
constexpr UINT WT_DEFBASE = 0x7FF0;
constexpr UINT WT_PACKET = WT_DEFBASE + 0;
constexpr UINT WT_CTXOPEN = WT_DEFBASE + 1;
constexpr UINT WT_CTXCLOSE = WT_DEFBASE + 2;
constexpr UINT WT_CTXUPDATE = WT_DEFBASE + 3;
constexpr UINT WT_CTXOVERLAP = WT_DEFBASE + 4;
constexpr UINT WT_PROXIMITY = WT_DEFBASE + 5;
constexpr UINT WT_INFOCHANGE = WT_DEFBASE + 6;
constexpr UINT WT_CSRCHANGE = WT_DEFBASE + 7;
constexpr UINT WT_MAX = WT_DEFBASE + 0xF;

// Information categories and indexes.
constexpr UINT WTI_INTERFACE = 1;
constexpr UINT IFC_WINTABID = 1, IFC_SPECVERSION = 2, IFC_IMPLVERSION = 3, IFC_NDEVICES = 4,
               IFC_NCURSORS = 5, IFC_NCONTEXTS = 6, IFC_CTXOPTIONS = 7, IFC_CTXSAVESIZE = 8,
               IFC_NEXTENSIONS = 9, IFC_NMANAGERS = 10;
constexpr UINT WTI_STATUS = 2;
constexpr UINT STA_CONTEXTS = 1, STA_SYSCTXS = 2, STA_PKTRATE = 3, STA_PKTDATA = 4,
               STA_MANAGERS = 5, STA_SYSTEM = 6, STA_BUTTONUSE = 7, STA_SYSBTNUSE = 8;
constexpr UINT WTI_DEFCONTEXT = 3;
constexpr UINT WTI_DEFSYSCTX = 4;
// The context categories' indexes: 0 the whole record, then one field
// each in the record's order.
constexpr UINT CTX_NAME = 1, CTX_OPTIONS = 2, CTX_STATUS = 3, CTX_LOCKS = 4, CTX_MSGBASE = 5,
               CTX_DEVICE = 6, CTX_PKTRATE = 7, CTX_PKTDATA = 8, CTX_PKTMODE = 9, CTX_MOVEMASK = 10,
               CTX_BTNDNMASK = 11, CTX_BTNUPMASK = 12, CTX_INORGX = 13, CTX_INORGY = 14,
               CTX_INORGZ = 15, CTX_INEXTX = 16, CTX_INEXTY = 17, CTX_INEXTZ = 18, CTX_OUTORGX = 19,
               CTX_OUTORGY = 20, CTX_OUTORGZ = 21, CTX_OUTEXTX = 22, CTX_OUTEXTY = 23,
               CTX_OUTEXTZ = 24, CTX_SENSX = 25, CTX_SENSY = 26, CTX_SENSZ = 27, CTX_SYSMODE = 28,
               CTX_SYSORGX = 29, CTX_SYSORGY = 30, CTX_SYSEXTX = 31, CTX_SYSEXTY = 32,
               CTX_SYSSENSX = 33, CTX_SYSSENSY = 34, CTX_MAX = 34;
constexpr UINT WTI_DDCTXS = 400;
constexpr UINT WTI_DSCTXS = 500;
constexpr UINT WTI_DEVICES = 100;
constexpr UINT DVC_NAME = 1, DVC_HARDWARE = 2, DVC_NCSRTYPES = 3, DVC_FIRSTCSR = 4, DVC_PKTRATE = 5,
               DVC_PKTDATA = 6, DVC_PKTMODE = 7, DVC_CSRDATA = 8, DVC_XMARGIN = 9, DVC_YMARGIN = 10,
               DVC_ZMARGIN = 11, DVC_X = 12, DVC_Y = 13, DVC_Z = 14, DVC_NPRESSURE = 15,
               DVC_TPRESSURE = 16, DVC_ORIENTATION = 17, DVC_ROTATION = 18, DVC_PNPID = 19;
constexpr UINT WTI_CURSORS = 200;
constexpr UINT CSR_NAME = 1, CSR_ACTIVE = 2, CSR_PKTDATA = 3, CSR_BUTTONS = 4, CSR_BUTTONBITS = 5,
               CSR_BTNNAMES = 6, CSR_BUTTONMAP = 7, CSR_SYSBTNMAP = 8, CSR_NPBUTTON = 9,
               CSR_NPBTNMARKS = 10, CSR_NPRESPONSE = 11, CSR_TPBUTTON = 12, CSR_TPBTNMARKS = 13,
               CSR_TPRESPONSE = 14, CSR_PHYSID = 15, CSR_MODE = 16, CSR_MINPKTDATA = 17,
               CSR_MINBUTTONS = 18, CSR_CAPABILITIES = 19, CSR_TYPE = 20;
constexpr UINT WTI_EXTENSIONS = 300;

// Context options and status.
constexpr UINT CXO_SYSTEM = 0x0001, CXO_PEN = 0x0002, CXO_MESSAGES = 0x0004,
               CXO_CSRMESSAGES = 0x0008, CXO_MGNINSIDE = 0x4000, CXO_MARGIN = 0x8000;
constexpr UINT CXS_DISABLED = 0x0001, CXS_OBSCURED = 0x0002, CXS_ONTOP = 0x0004;

// Hardware capabilities.
constexpr UINT HWC_INTEGRATED = 0x0001, HWC_TOUCH = 0x0002, HWC_HARDPROX = 0x0004,
               HWC_PHYSID_CURSORS = 0x0008;

// Units.
constexpr UINT TU_NONE = 0, TU_INCHES = 1, TU_CENTIMETERS = 2, TU_CIRCLE = 3;

// Relative button changes (HIWORD of pkButtons in relative button mode).
constexpr WORD TBN_NONE = 0, TBN_UP = 1, TBN_DOWN = 2;
// System button actions (CSR_SYSBTNMAP).
constexpr BYTE SBN_NONE = 0x00, SBN_LCLICK = 0x01;

// Packet status bits.
constexpr UINT TPS_PROXIMITY = 0x0001, TPS_QUEUE_ERR = 0x0002, TPS_MARGIN = 0x0004,
               TPS_GRAB = 0x0008, TPS_INVERT = 0x0010;
