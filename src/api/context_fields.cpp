#include "api/context_fields.h"

#include <cstddef>
#include <cstring>

namespace {

// After the name every field is 4 bytes, in index order.
constexpr std::size_t kFieldSize = 4;
constexpr std::size_t kFirstAfterName = offsetof(LOGCONTEXTA, lcOptions);
static_assert(kFirstAfterName + (CTX_MAX - CTX_OPTIONS + 1) * kFieldSize == sizeof(LOGCONTEXTA),
              "the indexes cover the record");
static_assert(offsetof(LOGCONTEXTA, lcInExtX) == kFirstAfterName + (CTX_INEXTX - 2) * kFieldSize);
static_assert(offsetof(LOGCONTEXTA, lcSysMode) == kFirstAfterName + (CTX_SYSMODE - 2) * kFieldSize);

// Where a field lies in LOGCONTEXTA and how many bytes it takes; both 0 for
// an index that is no field.
struct ContextFieldSlot {
    std::size_t offset;
    std::size_t size;
};

ContextFieldSlot ContextFieldOf(UINT nIndex) {
    if (nIndex == CTX_NAME) return {0, sizeof(LOGCONTEXTA::lcName)};
    if (!IsContextField(nIndex)) return {0, 0};
    return {kFirstAfterName + (nIndex - CTX_OPTIONS) * kFieldSize, kFieldSize};
}

}  // namespace

bool IsContextCategory(UINT wCategory) {
    return wCategory == WTI_DEFCONTEXT || wCategory == WTI_DEFSYSCTX || wCategory == WTI_DDCTXS ||
           wCategory == WTI_DSCTXS;
}

UINT ContextFieldAnswer(const LOGCONTEXTA& ctx, UINT nIndex, LPVOID out) {
    const ContextFieldSlot slot =
        nIndex == 0 ? ContextFieldSlot{0, sizeof ctx} : ContextFieldOf(nIndex);
    if (slot.size) std::memcpy(out, reinterpret_cast<const BYTE*>(&ctx) + slot.offset, slot.size);
    return static_cast<UINT>(slot.size);
}
