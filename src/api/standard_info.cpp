// The standard profile's WTInfo answers: Wintab 1.4 as widely used
// applications read it. Strings count their terminator.
#include <cstddef>
#include <cstring>

#include "api/context_fields.h"
#include "api/default_context.h"
#include "api/device_info.h"
#include "api/info_answers.h"
#include "api/info_blocks.h"
#include "api/standard_tables.h"
#include "core/context_save.h"
#include "core/driver.h"

namespace {

// Copies the object bytes of value, so the argument's type fixes the answer's size: WORD{0x0101}
// answers 2 bytes, UINT{0} answers 4. Changing a literal's type in a caller changes what the
// application receives. The memcpy asks no alignment of out, which must have room for the whole
// value.
template <class T>
UINT Value(LPVOID out, const T& value) {
    std::memcpy(out, &value, sizeof value);
    return sizeof value;
}

UINT Bytes(LPVOID out, const void* data, std::size_t size) {
    std::memcpy(out, data, size);
    return static_cast<UINT>(size);
}

// The search stops at capacity - 1, so at most capacity bytes are copied even when the array is
// full. The added 1 is the terminator, which holds as long as the array's last byte is zero.
// "inkSlab Pen" has 11 characters and answers 12 bytes.
UINT Text(LPVOID out, const char* text, std::size_t capacity) {
    return Bytes(out, text, strnlen(text, capacity - 1) + 1);
}

// An index with no case, 0 included, writes nothing and answers 0; there is no whole-record form
// for this category.
UINT Interface(UINT nIndex, LPVOID out) {
    switch (nIndex) {
        case IFC_WINTABID: return Text(out, kWintabId, sizeof kWintabId);
        case IFC_SPECVERSION: return Value(out, kStandardWintabVersion);
        case IFC_IMPLVERSION: return Value(out, WORD{0x0101});
        case IFC_NDEVICES: return Value(out, UINT{1});
        case IFC_NCURSORS: return Value(out, kStandardCursorCount);
        case IFC_NCONTEXTS: return Value(out, static_cast<UINT>(CContextTable::kCapacity));
        case IFC_CTXOPTIONS:
            return Value(out, UINT{CXO_SYSTEM | CXO_PEN | CXO_MESSAGES | CXO_CSRMESSAGES});
        case IFC_CTXSAVESIZE: return Value(out, static_cast<UINT>(kContextSaveSize));
        case IFC_NEXTENSIONS:
        case IFC_NMANAGERS: return Value(out, UINT{0});
        default: return 0;
    }
}

// Live: the driver's contexts and packet rate as they are now.
UINT Status(UINT nIndex, LPVOID out) {
    // Zeros are the answer while no driver is loaded; the sizes stay the same either way.
    DWORD status[8] = {};
    if (CDriver* driver = LoadedDriver()) driver->Status(status);
    if (nIndex == 0) return Bytes(out, status, sizeof status);
    // Index 0 was the whole array, so the single values count from 1: index 1 is status[0] and
    // index 8 is status[7].
    if (nIndex <= 8) return Value(out, status[nIndex - 1]);
    return 0;
}

// The offset is in bytes from the start of the block, hence the cast before the addition.
const BYTE* Item(const DeviceInfoBlock& d, std::size_t offset) {
    return reinterpret_cast<const BYTE*>(&d) + offset;
}

UINT Device(UINT nIndex, LPVOID out) {
    const DeviceInfoBlock& d = CurrentDevice().standard;
    if (nIndex == 0) return Value(out, d);
    if (nIndex == DVC_NAME) return Text(out, d.dvcName, sizeof d.dvcName);
    // This range is answered by position: each index step is 4 bytes further from dvcHardware, so
    // DVC_HARDWARE + 2 reads at offset + 8. The fields of DeviceInfoBlock must therefore stay 4
    // bytes each, without gaps and in index order.
    if (nIndex >= DVC_HARDWARE && nIndex <= DVC_ZMARGIN)
        return Bytes(out,
                     Item(d, offsetof(DeviceInfoBlock, dvcHardware) +
                                 std::size_t{nIndex - DVC_HARDWARE} * 4),
                     4);
    // The same arithmetic in steps of one AXIS, so the axes must lie in the block in the order of
    // their indexes.
    if (nIndex >= DVC_X && nIndex <= DVC_TPRESSURE)
        return Bytes(out,
                     Item(d, offsetof(DeviceInfoBlock, dvcX) + (nIndex - DVC_X) * sizeof(AXIS)),
                     sizeof(AXIS));
    if (nIndex == DVC_ORIENTATION) return Value(out, d.dvcOrientation);
    if (nIndex == DVC_ROTATION) return Value(out, d.dvcRotation);
    if (nIndex == DVC_PNPID) return Text(out, d.dvcPnpId, sizeof d.dvcPnpId);
    return 0;
}

// Index 0: the whole record, in the classic block's layout.
UINT CursorBlock(const CursorRecord& c, LPVOID out) {
    // The offsets below are positions in the answer, not in CursorRecord, whose own layout may
    // change freely. Whatever is not copied stays zero.
    BYTE block[kCursorInfoSize] = {};
    std::memcpy(block + 0, c.name, sizeof c.name);
    std::memcpy(block + 40, &c.active, 4);
    std::memcpy(block + 44, &c.pktData, 4);
    block[48] = c.buttons;
    block[49] = c.buttonBits;
    // The names have the 256 bytes from 50 up to the button map at 306. Only the used bytes are
    // copied, and the zeros behind them leave the list ended.
    std::memcpy(block + 50, c.buttonNames, c.buttonNamesSize);
    std::memcpy(block + 306, c.buttonMap, 32);
    std::memcpy(block + 338, c.sysButtonMap, 32);
    block[370] = c.npButton;
    std::memcpy(block + 372, c.npButtonMarks, 8);
    block[388] = c.tpButton;
    std::memcpy(block + 392, c.tpButtonMarks, 8);
    return Bytes(out, block, sizeof block);
}

UINT Cursor(UINT cursor, UINT nIndex, LPVOID out) {
    if (cursor >= kStandardCursorCount) return 0;
    // The record is built anew for each call, with the pressure maximum of the protocol mode set
    // at that moment, so a changed mode shows in the next CSR_NPRESPONSE answer.
    const CursorRecord c =
        StandardCursor(cursor, PressureMaxForMode(CurrentSettings().nProtocolMode));
    switch (nIndex) {
        case 0: return CursorBlock(c, out);
        case CSR_NAME: return Text(out, c.name, sizeof c.name);
        case CSR_ACTIVE: return Value(out, c.active);
        case CSR_PKTDATA: return Value(out, c.pktData);
        case CSR_BUTTONS: return Value(out, c.buttons);
        case CSR_BUTTONBITS: return Value(out, c.buttonBits);
        // Copied by its stored size, since Text would stop at the zero after the first name and
        // lose the empty name that ends the list.
        case CSR_BTNNAMES: return Bytes(out, c.buttonNames, c.buttonNamesSize);
        case CSR_BUTTONMAP: return Value(out, c.buttonMap);
        case CSR_SYSBTNMAP: return Value(out, c.sysButtonMap);
        case CSR_NPBUTTON: return Value(out, c.npButton);
        case CSR_NPBTNMARKS: return Value(out, c.npButtonMarks);
        case CSR_NPRESPONSE: return Value(out, c.npResponse);
        case CSR_TPBUTTON: return Value(out, c.tpButton);
        case CSR_TPBTNMARKS: return Value(out, c.tpButtonMarks);
        case CSR_TPRESPONSE: return Value(out, c.tpResponse);
        case CSR_PHYSID: return Value(out, c.physId);
        case CSR_MODE: return Value(out, c.mode);
        case CSR_MINPKTDATA: return Value(out, c.minPktData);
        case CSR_MINBUTTONS: return Value(out, c.minButtons);
        case CSR_CAPABILITIES: return Value(out, c.capabilities);
        case CSR_TYPE: return Value(out, c.type);
        default: return 0;
    }
}

UINT DefaultContext(bool system, UINT nIndex, LPVOID out) {
    LOGCONTEXTA ctx;
    // Filled anew on each call, so no answer depends on an earlier one; system selects the system
    // context's defaults.
    FillStandardDefaultContext(&ctx, system);
    return ContextFieldAnswer(ctx, nIndex, out);
}

}  // namespace

// Sends a query to the function for its category. The result is the number of bytes written to
// out, and 0 for a category or index that has no answer. Category 0 is the exception: it returns
// kAnySize and leaves out untouched.
UINT StandardInfo(UINT wCategory, UINT nIndex, LPVOID out) {
    if (wCategory == 0) return kAnySize;
    if (wCategory == WTI_INTERFACE) return Interface(nIndex, out);
    if (wCategory == WTI_STATUS) return Status(nIndex, out);
    // The default contexts, and those of device 0 (the only one): the whole
    // record, or one field of it.
    if (wCategory == WTI_DEFCONTEXT || wCategory == WTI_DDCTXS)
        return DefaultContext(false, nIndex, out);
    if (wCategory == WTI_DEFSYSCTX || wCategory == WTI_DSCTXS)
        return DefaultContext(true, nIndex, out);
    if (wCategory == WTI_DEVICES) return Device(nIndex, out);
    // The range spans 100 categories, but Cursor answers only the first three: WTI_CURSORS + 5
    // becomes cursor 5 and gives 0.
    if (wCategory >= WTI_CURSORS && wCategory < WTI_CURSORS + 100)
        return Cursor(wCategory - WTI_CURSORS, nIndex, out);
    return 0;
}

// Tells which answers are text, and must agree with the functions above: an index newly answered
// through Text needs its case here too. Whole device and cursor records (index 0) count as Bytes
// although they contain names.
EReplyKind ReplyKindOf(UINT wCategory, UINT nIndex) {
    if (IsContextCategory(wCategory)) return EReplyKind::Context;
    if (wCategory == WTI_INTERFACE && nIndex == IFC_WINTABID) return EReplyKind::Text;
    if (wCategory == WTI_DEVICES && (nIndex == DVC_NAME || nIndex == DVC_PNPID))
        return EReplyKind::Text;
    if (wCategory >= WTI_CURSORS && wCategory < WTI_CURSORS + 100) {
        if (nIndex == CSR_NAME) return EReplyKind::Text;
        // A kind of its own, because a zero inside the list ends one name and not the answer.
        if (nIndex == CSR_BTNNAMES) return EReplyKind::TextList;
    }
    return EReplyKind::Bytes;
}
