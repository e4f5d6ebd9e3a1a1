/*
 * Turns message offsets into message numbers and replaces a record in place while another thread
 * may read its options or message base.
 */
#include "core/context_messages.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "core/profile.h"

// With lcMsgBase 0x10 and offset 1, the standard profile gives 0x11; otherwise WT_DEFBASE is added
// to that.
UINT ContextCallMessage(const LOGCONTEXTA* context, UINT offset) {
    if (StandardProfile()) return context->lcMsgBase + offset;
    return context->lcMsgBase + WT_DEFBASE + offset;
}

UINT WorkerMessage(LOGCONTEXTA* context, UINT offset) {
    if (!StandardProfile() || context == nullptr) return WT_DEFBASE + offset;
    return std::atomic_ref<UINT>(context->lcMsgBase).load() + offset;
}

UINT WorkerOptions(LOGCONTEXTA* context) {
    if (context == nullptr) return 0;
    return std::atomic_ref<UINT>(context->lcOptions).load();
}

void StoreContextRecord(LOGCONTEXTA* context, const LOGCONTEXTA& from) {
    auto* to = reinterpret_cast<unsigned char*>(context);
    const auto* src = reinterpret_cast<const unsigned char*>(&from);
    // Copied in pieces around lcOptions and lcMsgBase: a plain memcpy over either would race with
    // the atomic loads in WorkerOptions and WorkerMessage.
    std::memcpy(to, src, offsetof(LOGCONTEXTA, lcOptions));
    std::atomic_ref<UINT>(context->lcOptions).store(from.lcOptions);
    context->lcStatus = from.lcStatus;
    context->lcLocks = from.lcLocks;
    std::atomic_ref<UINT>(context->lcMsgBase).store(from.lcMsgBase);
    constexpr std::size_t rest = offsetof(LOGCONTEXTA, lcDevice);
    std::memcpy(to + rest, src + rest, sizeof(LOGCONTEXTA) - rest);
}
