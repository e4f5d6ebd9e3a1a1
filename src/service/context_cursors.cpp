#include "service/context_cursors.h"

#include <algorithm>

#include "core/context_mirror.h"
#include "core/mouse_stroke.h"
#include "core/profile_policy.h"

namespace {

bool Same(const padwire::ContextCursor& a, const padwire::ContextCursor& b) {
    return a.context == b.context && a.relative == b.relative && a.button == b.button &&
           a.sysOrgX == b.sysOrgX && a.sysOrgY == b.sysOrgY && a.sysExtX == b.sysExtX &&
           a.sysExtY == b.sysExtY && a.sysSensX == b.sysSensX && a.sysSensY == b.sysSensY;
}

}  // namespace

std::optional<padwire::ContextCursor> CursorOf(const ContextView& view) {
    if (view.policy == nullptr || !view.policy->MovesSystemCursor(view.record.lcOptions))
        return std::nullopt;
    padwire::ContextCursor c;
    c.context = HandleValue(view.handle);
    c.relative = view.record.lcSysMode != 0;
    c.button = static_cast<std::uint8_t>(SystemButtonOf(kPenTipSystemAction));
    c.sysOrgX = view.record.lcSysOrgX;
    c.sysOrgY = view.record.lcSysOrgY;
    c.sysExtX = view.record.lcSysExtX;
    c.sysExtY = view.record.lcSysExtY;
    c.sysSensX = view.record.lcSysSensX;
    c.sysSensY = view.record.lcSysSensY;
    return c;
}

std::vector<padwire::ContextCursor> CContextCursors::Update(
    const std::vector<ContextView>& topFirst) {
    std::vector<padwire::ContextCursor> now;
    for (const ContextView& view : topFirst)
        if (const auto c = CursorOf(view)) now.push_back(*c);
    std::vector<padwire::ContextCursor> changed;
    for (const padwire::ContextCursor& c : now) {
        const bool kept =
            std::any_of(m_kept.begin(), m_kept.end(), [&c](const auto& k) { return Same(k, c); });
        if (!kept) changed.push_back(c);
    }
    m_kept = std::move(now);
    return changed;
}
