// WTInfoA and WTInfoW, and the classic answers: fixed tables. No buffer
// size is passed, so each answer is written whole; 1000 bytes hold any of
// them.
#include <cstddef>
#include <cstring>

#include "api/context_fields.h"
#include "api/default_context.h"
#include "api/device_info.h"
#include "api/info_answers.h"
#include "api/info_blocks.h"
#include "api/wide_context.h"
#include "core/api_trace.h"
#include "core/driver.h"
#include "core/profile_policy.h"
#include "wintab/wintab_api.h"

namespace {

// One item of a block: where it lies, how many bytes are written and what
// the call returns (strings are counted without their terminator).
struct InfoItem {
    std::size_t offset;
    std::size_t written;
    UINT returned;
};

UINT Copy(LPVOID out, const void* block, const InfoItem& item) {
    if (item.written) std::memcpy(out, static_cast<const BYTE*>(block) + item.offset, item.written);
    return item.returned;
}

UINT CopyValue(LPVOID out, const void* value, std::size_t size) {
    std::memcpy(out, value, size);
    return static_cast<UINT>(size);
}

UINT InterfaceInfo(UINT nIndex, LPVOID out) {
    const WORD version = 0x0101;
    const UINT one = 1;
    const UINT options = CXO_SYSTEM | CXO_PEN | CXO_MESSAGES;
    switch (nIndex) {
        case IFC_WINTABID:
            std::memcpy(out, kWintabId, sizeof kWintabId);
            return sizeof kWintabId - 1;
        case IFC_SPECVERSION:
        case IFC_IMPLVERSION: return CopyValue(out, &version, sizeof version);
        case IFC_NDEVICES:
        case IFC_NCURSORS:
        case IFC_NCONTEXTS: return CopyValue(out, &one, sizeof one);
        case IFC_CTXOPTIONS: return CopyValue(out, &options, sizeof options);
        default: return 0;
    }
}

UINT StatusAnswer(UINT nIndex, LPVOID out) {
    if (nIndex == 0) return CopyValue(out, StatusInfo, sizeof StatusInfo);
    if (nIndex <= 8) return CopyValue(out, &StatusInfo[nIndex - 1], sizeof(DWORD));
    return 0;
}

UINT DeviceAnswer(UINT nIndex, LPVOID out) {
    const DeviceInfoBlock& d = CurrentDevice().classic;
    if (nIndex == 0) return CopyValue(out, &d, sizeof d);
    if (nIndex == DVC_NAME) {
        const std::size_t len = strnlen(d.dvcName, sizeof d.dvcName - 1);
        return Copy(out, &d, {0, len + 1, static_cast<UINT>(len)});
    }
    if (nIndex >= DVC_HARDWARE && nIndex <= DVC_ZMARGIN)
        return Copy(
            out, &d,
            {offsetof(DeviceInfoBlock, dvcHardware) + std::size_t{nIndex - DVC_HARDWARE} * 4, 4,
             4});
    if (nIndex >= DVC_X && nIndex <= DVC_TPRESSURE)
        return Copy(
            out, &d,
            {offsetof(DeviceInfoBlock, dvcX) + std::size_t{nIndex - DVC_X} * sizeof(AXIS), 16, 16});
    if (nIndex == DVC_ORIENTATION) return CopyValue(out, d.dvcOrientation, sizeof d.dvcOrientation);
    if (nIndex == DVC_ROTATION) return CopyValue(out, d.dvcRotation, sizeof d.dvcRotation);
    return 0;  // DVC_PNPID and above
}

// The cursor items by index (0 is the whole block); all of them zero.
constexpr InfoItem kCursorItems[] = {
    {0, kCursorInfoSize, kCursorInfoSize},  // 0: the whole block
    {0, 1, 0},                              // CSR_NAME: an empty string
    {40, 4, 4},                             // CSR_ACTIVE
    {44, 4, 4},                             // CSR_PKTDATA
    {48, 1, 1},                             // CSR_BUTTONS
    {49, 1, 1},                             // CSR_BUTTONBITS
    {50, 256, 256},                         // CSR_BTNNAMES
    {306, 32, 32},                          // CSR_BUTTONMAP
    {338, 32, 32},                          // CSR_SYSBTNMAP
    {370, 1, 1},                            // CSR_NPBUTTON
    {372, 2, 2},                            // CSR_NPBTNMARKS: one 16-bit value
    {0, 0, 0},                              // CSR_NPRESPONSE
    {388, 1, 1},                            // CSR_TPBUTTON
    {392, 2, 2},                            // CSR_TPBTNMARKS
};

UINT CursorAnswer(UINT nIndex, LPVOID out) {
    if (nIndex >= sizeof kCursorItems / sizeof kCursorItems[0]) return 0;
    return Copy(out, CursorInfo, kCursorItems[nIndex]);
}

}  // namespace

UINT ClassicInfo(UINT wCategory, UINT nIndex, LPVOID lpOutput) {
    switch (wCategory) {
        case 0: return kAnySize;
        case WTI_INTERFACE: return InterfaceInfo(nIndex, lpOutput);
        case WTI_STATUS: return StatusAnswer(nIndex, lpOutput);
        case WTI_DEFCONTEXT:
        case WTI_DEFSYSCTX: {
            // Built afresh in a record of this call's own; under auto with
            // an output rectangle to draw in.
            LOGCONTEXTA ctx;
            const UINT size = CurrentSettings().eCompatibility == ECompatibility::Auto
                                  ? FillAutoDefaultContext(&ctx, wCategory == WTI_DEFSYSCTX)
                                  : FillDefaultContext(&ctx);
            std::memcpy(lpOutput, &ctx, size);
            return size;
        }
        case WTI_DEVICES: return DeviceAnswer(nIndex, lpOutput);
        case WTI_CURSORS: return CursorAnswer(nIndex, lpOutput);
        default: return 0;  // extensions, DDCTXS, DSCTXS and anything else
    }
}

namespace {

// The answer in a scratch record of its own (zero-filled, so a string
// answer is always terminated).
struct Scratch {
    alignas(8) BYTE bytes[kAnySize + 8];
};

bool StandardAnswers() { return CallPolicy().InfoTable() == EInfoTable::kStandard; }

// The categories only a Wintab 1.1 client asks for (the classic driver
// answered each with 0): the device's default contexts and the extensions.
const char* CategoryEvidence(UINT wCategory) {
    if (wCategory >= WTI_DDCTXS && wCategory < WTI_DDCTXS + 100) return "WTInfo(WTI_DDCTXS)";
    if (wCategory >= WTI_DSCTXS && wCategory < WTI_DSCTXS + 100) return "WTInfo(WTI_DSCTXS)";
    if (wCategory >= WTI_EXTENSIONS && wCategory < WTI_EXTENSIONS + 100)
        return "WTInfo(WTI_EXTENSIONS)";
    return nullptr;
}

// A classic answer of size 0 that still is one: its cursor's empty name,
// written as its terminator alone and counted 0. Every other answer of size
// 0 is no answer (no such category, index or cursor).
bool EmptyClassicText(UINT wCategory, UINT nIndex) {
    return !StandardAnswers() && wCategory == WTI_CURSORS && nIndex == CSR_NAME;
}

UINT Answer(UINT wCategory, UINT nIndex, Scratch* s) {
    return StandardAnswers() ? StandardInfo(wCategory, nIndex, s->bytes)
                             : ClassicInfo(wCategory, nIndex, s->bytes);
}

// The W form of an answer: strings in UTF-16 counted in bytes with their
// terminator, contexts as LOGCONTEXTW. Returns its size; writes it when out
// is not null.
UINT WideAnswer(UINT wCategory, UINT nIndex, const Scratch& s, UINT size, LPVOID out) {
    const char* text = reinterpret_cast<const char*>(s.bytes);
    switch (ReplyKindOf(wCategory, nIndex)) {
        case EReplyKind::Bytes:
            if (out && size) std::memcpy(out, s.bytes, size);
            return size;
        case EReplyKind::Text: {
            const std::size_t count = strnlen(text, kAnySize) + 1;
            if (out) TextToWide(text, count, static_cast<WCHAR*>(out));
            return static_cast<UINT>(count * sizeof(WCHAR));
        }
        case EReplyKind::TextList: {
            // The names up to the empty one that ends them.
            std::size_t count = 0;
            while (count < kAnySize && text[count] != '\0')
                count += strnlen(text + count, kAnySize - count) + 1;
            ++count;
            if (out) TextToWide(text, count, static_cast<WCHAR*>(out));
            return static_cast<UINT>(count * sizeof(WCHAR));
        }
        case EReplyKind::Context: {
            // One field: as it is, but for the name, whose W form is twice
            // the size.
            if (size != sizeof(LOGCONTEXTA)) {
                if (nIndex != CTX_NAME) {
                    if (out) std::memcpy(out, s.bytes, size);
                    return size;
                }
                if (out) TextToWide(text, LC_NAMELEN, static_cast<WCHAR*>(out));
                return LC_NAMELEN * sizeof(WCHAR);
            }
            LOGCONTEXTA ctx;
            std::memcpy(&ctx, s.bytes, sizeof ctx);
            LOGCONTEXTW wide;
            ContextToWide(ctx, &wide);
            if (out) std::memcpy(out, &wide, sizeof wide);
            return sizeof wide;
        }
    }
    return 0;
}

// A context category asked for one field is a Wintab 1.1+ client's call:
// noted before it is answered, so that under auto it gets the field.
void NoteOneFieldQuery(UINT wCategory, UINT nIndex) {
    if (IsContextCategory(wCategory) && IsContextField(nIndex))
        NoteEvidence("WTInfo of one context field");
}

}  // namespace

extern "C" UINT WINAPI WTInfoA(UINT wCategory, UINT nIndex, LPVOID lpOutput) {
    CTraceCall call(EApi::WTInfoA, "wCategory %u, nIndex %u, lpOutput %p", wCategory, nIndex,
                    lpOutput);
    // Noted first: the query itself gets the standard answer.
    if (const char* evidence = CategoryEvidence(wCategory)) NoteEvidence(evidence);
    NoteOneFieldQuery(wCategory, nIndex);
    if (!StandardAnswers())
        return call.Returns(lpOutput ? ClassicInfo(wCategory, nIndex, lpOutput) : kAnySize);
    // A null buffer asks for the answer's size.
    Scratch s{};
    const UINT size = StandardInfo(wCategory, nIndex, s.bytes);
    if (lpOutput && size && wCategory != 0) std::memcpy(lpOutput, s.bytes, size);
    return call.Returns(size);
}

extern "C" UINT WINAPI WTInfoW(UINT wCategory, UINT nIndex, LPVOID lpOutput) {
    NoteEvidence("WTInfoW");
    CTraceCall call(EApi::WTInfoW, "wCategory %u, nIndex %u, lpOutput %p", wCategory, nIndex,
                    lpOutput);
    Scratch s{};
    const UINT size = Answer(wCategory, nIndex, &s);
    // Nothing is written for category 0 and for what has no answer.
    if (wCategory == 0 || (size == 0 && !EmptyClassicText(wCategory, nIndex)))
        return call.Returns(size);
    return call.Returns(WideAnswer(wCategory, nIndex, s, size, lpOutput));
}
