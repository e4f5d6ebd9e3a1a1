/*
 * Keeps the open contexts in one vector, topmost first, and beside it the latest one-at-a-time
 * context, which may already be closed. Overlap status is worked out from a context's place in the
 * vector unless shared bits have been set for it. Calls that can disturb the order note the
 * statuses, make the change and compare, all under one hold of the lock, and hand the differences
 * back to the caller. Closing only takes a context out of the vector: whoever still holds a
 * reference can go on viewing it.
 */
#include "core/context_table.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "core/api_trace.h"
#include "core/stroke_routing.h"

namespace {

// Handles are spaced values well above any small integer a caller might
// pass by mistake, never null and never reused while the process lives
// (2^27 opens on a 32-bit system before they wrap).
constexpr std::uintptr_t kHandleBase = 0x10000;
// Serial 1 gives 0x10020 and serial 2 gives 0x10040.
constexpr std::uintptr_t kHandleStep = 0x20;

}  // namespace

// Open refuses to go past kCapacity, so after this reservation inserting a context never
// reallocates the vector.
CContextTable::CContextTable() : m_lock(platform::CreateLock()) { m_open.reserve(kCapacity); }

// CloseAll takes the lock, so the lock has to be destroyed after it.
CContextTable::~CContextTable() {
    CloseAll();
    platform::DestroyLock(m_lock);
}

HCTX CContextTable::NextHandle() {
    ++m_nSerial;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle is a number, never dereferenced
    return reinterpret_cast<HCTX>(kHandleBase + m_nSerial * kHandleStep);
}

// The front context is on top even when disabled; one below it counts as obscured only while
// enabled. With A above B, both enabled, A has CXS_ONTOP and B CXS_OBSCURED; disable B and it has
// CXS_DISABLED alone. A closed context has no overlap bits. The caller holds the lock.
UINT CContextTable::StatusLocked(const CContext& context) const {
    context.TableLockHeld(m_lock);
    UINT status = context.m_bEnabled ? 0 : CXS_DISABLED;
    if (!context.m_bOpen) return status;
    // The shared bits replace this table's own order altogether, so a context at the front here
    // may still be reported as obscured.
    if (context.m_bSharedOverlap) return status | context.m_nSharedOverlap;
    if (!m_open.empty() && m_open.front().get() == &context)
        status |= CXS_ONTOP;
    else if (context.m_bEnabled)
        status |= CXS_OBSCURED;
    return status;
}

CContextTable::Statuses CContextTable::StatusesLocked() const {
    Statuses statuses;
    for (const ContextRef& c : m_open) statuses.emplace_back(c.get(), StatusLocked(*c));
    return statuses;
}

// Reports contexts that are open now, were open before and differ in their overlap bits; one just
// opened or just closed is therefore left out. The status reported is the full one, with
// CXS_DISABLED where it applies. A null list means the caller wants no report.
void CContextTable::DiffLocked(const Statuses& before, OverlapChanges* changes,
                               const CContext* besides) const {
    if (changes == nullptr) return;
    constexpr UINT kOverlapBits = CXS_ONTOP | CXS_OBSCURED;
    for (const ContextRef& c : m_open) {
        if (c.get() == besides) continue;
        const UINT now = StatusLocked(*c);
        for (const auto& [context, was] : before)
            if (context == c.get() && (was & kOverlapBits) != (now & kOverlapBits))
                changes->push_back({c, now});
    }
}

ContextRef CContextTable::Open(const CProfilePolicy& policy, HWND owner, const LOGCONTEXTA& record,
                               bool enabled, OverlapChanges* changes) {
    platform::LockGuard guard(m_lock);
    const Statuses before = StatusesLocked();
    const bool oneAtATime = !policy.SeveralContexts();
    // m_current may have been closed already, since Close leaves it set. Then there is nothing to
    // remove, but its queue is still passed on below.
    if (oneAtATime && m_current) {
        m_current->TableLockHeld(m_lock);
        if (m_current->m_bOpen) RemoveLocked(m_current);
    }
    // A superseded context has left the vector by now, so a one-at-a-time open can take its place
    // even in a full table.
    if (m_open.size() >= kCapacity) return nullptr;
    // The driver's one queue passes from one one-at-a-time context to the
    // next: what was queued before the new open is still fetched.
    std::shared_ptr<CPacketQueue> queue =
        oneAtATime && m_current ? m_current->SharedQueue() : nullptr;
    ContextRef context(new (std::nothrow) CContext(NextHandle(), policy, m_lock, std::move(queue)));
    if (!context) return nullptr;
    context->TableLockHeld(m_lock);
    context->m_record = record;
    context->m_owner = owner;
    context->m_bEnabled = enabled;
    m_open.insert(m_open.begin(), context);
    if (oneAtATime) m_current = context;
    DiffLocked(before, changes);
    if (TraceOn())
        TraceLine("context %p opened for window %p, %s, on top of %u open",
                  static_cast<void*>(context->Handle()), static_cast<void*>(owner),
                  enabled ? "enabled" : "disabled", static_cast<unsigned>(m_open.size() - 1));
    return context;
}

// The reference passed must not be an element of m_open itself: std::remove shifts the elements
// while it compares them with it.
void CContextTable::RemoveLocked(const ContextRef& context) {
    context->TableLockHeld(m_lock);
    context->m_bOpen = false;
    m_open.erase(std::remove(m_open.begin(), m_open.end(), context), m_open.end());
}

// Returns true once per context; a second close finds it no longer open. m_current is kept on
// purpose, so that the next one-at-a-time open can take over the queue.
bool CContextTable::Close(const ContextRef& context, OverlapChanges* changes) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    context->TableLockHeld(m_lock);
    if (!context->m_bOpen) return false;
    const Statuses before = StatusesLocked();
    RemoveLocked(context);
    // If the top one of two enabled contexts closes, the other goes from CXS_OBSCURED to CXS_ONTOP
    // and is reported here.
    DiffLocked(before, changes);
    if (TraceOn())
        TraceLine("context %p closed, %u open", static_cast<void*>(context->Handle()),
                  static_cast<unsigned>(m_open.size()));
    return true;
}

void CContextTable::CloseAll() {
    platform::LockGuard guard(m_lock);
    for (const ContextRef& context : m_open) {
        context->TableLockHeld(m_lock);
        context->m_bOpen = false;
    }
    m_open.clear();
    // Unlike Close, this drops the queue's heir too: a later one-at-a-time open starts with a new
    // queue.
    m_current.reset();
}

// False means there is nothing to tell: the handle names no open context, or its status came out
// the same. In the latter case the bits are stored all the same and decide its status from then
// on. The change is written only when true is returned.
bool CContextTable::SetSharedOverlap(HCTX handle, UINT bits, OverlapChange* change) {
    constexpr UINT kOverlapBits = CXS_ONTOP | CXS_OBSCURED;
    platform::LockGuard guard(m_lock);
    for (const ContextRef& c : m_open) {
        if (c->Handle() != handle) continue;
        c->TableLockHeld(m_lock);
        const UINT was = StatusLocked(*c);
        c->m_bSharedOverlap = true;
        c->m_nSharedOverlap = bits & kOverlapBits;
        const UINT now = StatusLocked(*c);
        if (now == was) return false;
        *change = {c, now};
        return true;
    }
    return false;
}

ContextRef CContextTable::Find(HCTX handle) const {
    if (handle == nullptr) return nullptr;
    platform::LockGuard guard(m_lock);
    for (const ContextRef& context : m_open)
        if (context->Handle() == handle) return context;
    return nullptr;
}

// May be null or a closed context; callers that need an open one must check the view's open field.
ContextRef CContextTable::Current() const {
    platform::LockGuard guard(m_lock);
    return m_current;
}

// Works for a closed context as well, with view->open false; false is returned only for a null
// reference.
bool CContextTable::View(const ContextRef& context, ContextView* view) const {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    ViewLocked(*context, view);
    return true;
}

void CContextTable::ViewLocked(const CContext& context, ContextView* view) const {
    context.TableLockHeld(m_lock);
    view->handle = context.Handle();
    view->policy = &context.Policy();
    view->record = context.m_record;
    view->owner = context.m_owner;
    view->enabled = context.m_bEnabled;
    view->open = context.m_bOpen;
    view->status = StatusLocked(context);
    view->queue = context.SharedQueue();
}

// Viewing and marking happen under one hold of the lock. Otherwise MoveToStandard could slip in
// between and change the policy and message base after the reader had copied them.
bool CContextTable::ViewForDelivery(const ContextRef& context, ContextView* view) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    ViewLocked(*context, view);
    context->TableLockHeld(m_lock);
    context->m_bDelivered = true;
    return true;
}

bool CContextTable::MoveToStandard(const ContextRef& context, const CProfilePolicy& policy) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    context->TableLockHeld(m_lock);
    // The move is allowed only while nobody can have seen the old behaviour: still open, nothing
    // delivered or queued, a one-at-a-time policy, and a message base left at 0.
    if (!context->m_bOpen || context->m_bDelivered || context->Policy().SeveralContexts() ||
        context->m_record.lcMsgBase != 0 || context->Queue().Count() != 0 ||
        context->Queue().DeliveredThroughRing())
        return false;
    // Under the classic policy a base of 0 already meant numbers from WT_DEFBASE; the record now
    // states that base itself.
    context->m_record.lcMsgBase = WT_DEFBASE;
    context->TakePolicy(policy);
    // It is one of several now: a later one-at-a-time open does not
    // supersede it.
    if (m_current == context) m_current.reset();
    if (TraceOn())
        TraceLine("context %p moves to the %s policy", static_cast<void*>(context->Handle()),
                  policy.Name());
    return true;
}

// Replaces the whole record but neither the enabled state nor the order, so there are no overlap
// changes to report.
bool CContextTable::SetRecord(const ContextRef& context, const LOGCONTEXTA& record) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    context->TableLockHeld(m_lock);
    if (!context->m_bOpen) return false;
    context->m_record = record;
    return true;
}

// Enabling an open context also raises it to the top, while disabling leaves it in its place. With
// A above B, both open and A enabled, enabling B gives B above A, and A is reported as obscured.
// False means a null context or no change of state.
bool CContextTable::SetEnabled(const ContextRef& context, bool enabled, OverlapChanges* changes) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    context->TableLockHeld(m_lock);
    const bool changed = context->m_bEnabled != enabled;
    if (!changed) return false;
    const Statuses before = StatusesLocked();
    context->m_bEnabled = enabled;
    // A closed context takes the new flag but must not be put back among the open ones.
    if (enabled && context->m_bOpen) {
        m_open.erase(std::remove(m_open.begin(), m_open.end(), context), m_open.end());
        m_open.insert(m_open.begin(), context);
    }
    // Its own change is told by its WT_CTXUPDATE.
    DiffLocked(before, changes, context.get());
    if (TraceOn())
        TraceLine("context %p %s", static_cast<void*>(context->Handle()),
                  enabled ? "enabled" : "disabled");
    return true;
}

// True means the context is open and now stands at that end, even if it was there already; the
// list of changes tells whether any status moved.
bool CContextTable::Overlap(const ContextRef& context, bool toTop, OverlapChanges* changes) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    context->TableLockHeld(m_lock);
    if (!context->m_bOpen) return false;
    const Statuses before = StatusesLocked();
    m_open.erase(std::remove(m_open.begin(), m_open.end(), context), m_open.end());
    if (toTop)
        m_open.insert(m_open.begin(), context);
    else
        m_open.push_back(context);
    DiffLocked(before, changes);
    if (TraceOn())
        TraceLine("context %p moved to the %s of %u open", static_cast<void*>(context->Handle()),
                  toTop ? "top" : "bottom", static_cast<unsigned>(m_open.size()));
    return true;
}

std::size_t CContextTable::OpenCount() const {
    platform::LockGuard guard(m_lock);
    return m_open.size();
}

bool CContextTable::AnyEnabled() const {
    platform::LockGuard guard(m_lock);
    for (const ContextRef& c : m_open) {
        c->TableLockHeld(m_lock);
        if (c->m_bEnabled) return true;
    }
    return false;
}

// Returns a copy, so the caller can walk it without the lock; its references keep the contexts
// alive even if they are closed meanwhile.
std::vector<ContextRef> CContextTable::InOverlapOrder() const {
    platform::LockGuard guard(m_lock);
    return m_open;
}

// Candidates are listed topmost first, so overlap 0 is the top context. With xLines 10000, a
// device x of -100 is tested as 4900.
ContextRef CContextTable::StrokeTarget(LONG x, LONG y, LONG xLines, LONG yLines) const {
    platform::LockGuard guard(m_lock);
    RouteCandidate candidates[kCapacity];
    const std::size_t n = std::min(m_open.size(), kCapacity);
    for (std::size_t i = 0; i < n; ++i) {
        const CContext& c = *m_open[i];
        c.TableLockHeld(m_lock);
        RouteCandidate& r = candidates[i];
        r.overlap = static_cast<std::uint32_t>(i);
        r.enabled = c.m_bEnabled;
        if (c.Policy().RoutesByInputArea()) {
            r.inOrgX = c.m_record.lcInOrgX;
            r.inOrgY = c.m_record.lcInOrgY;
            r.inExtX = c.m_record.lcInExtX;
            r.inExtY = c.m_record.lcInExtY;
        }
    }
    // The input area is in the pad's own units: the device value plus half
    // the lines.
    const std::optional<std::size_t> chosen =
        ChooseStrokeTarget(std::span<const RouteCandidate>(candidates, n), x + xLines / 2,
                           y + yLines / 2, std::nullopt);
    // The index fits m_open because candidate i was built from m_open[i] and the lock has been
    // held since.
    return chosen ? m_open[*chosen] : nullptr;
}
