// CContextTable: the open contexts of the process, in overlap order (the
// top one first). Every HCTX a caller passes is looked up here; a context
// object lives while the table or anyone who looked it up holds it, so a
// context closed on one thread is never freed under another that is using
// it, and a closed context's memory is given back as soon as no one holds
// it. One lock guards the table and every context's record, owner and
// state; it is held for the look-up or copy only, never while a message is
// sent or the reader is asked for anything.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/context.h"
#include "platform/platform.h"
#include "wintab/wintab.h"

using ContextRef = std::shared_ptr<CContext>;

// A context whose status (CXS_ONTOP, CXS_OBSCURED) an overlap change
// changed, with its new status.
struct OverlapChange {
    ContextRef context;
    UINT status;
};
using OverlapChanges = std::vector<OverlapChange>;

// A copy of what a context holds, taken under the lock.
struct ContextView {
    HCTX handle = nullptr;
    const CProfilePolicy* policy = nullptr;
    LOGCONTEXTA record{};
    HWND owner = nullptr;
    bool enabled = false;
    bool open = false;
    // The context's state as lcStatus reports it: CXS_DISABLED, and
    // CXS_ONTOP for the top context, CXS_OBSCURED for an enabled one below
    // it (in the order across every process, when the pad service said).
    UINT status = 0;
    // Its queue, which a source that writes into it from another process
    // (the pad service, through a ring) hands a ring to.
    std::shared_ptr<CPacketQueue> queue;
};

class CContextTable {
public:
    // How many contexts may be open at once (IFC_NCONTEXTS).
    static constexpr std::size_t kCapacity = 16;

    CContextTable();
    ~CContextTable();
    CContextTable(const CContextTable&) = delete;
    CContextTable& operator=(const CContextTable&) = delete;

    // Each call that changes the overlap order adds, to changes when given,
    // the other open contexts whose status it changed.

    // Opens a context on top of the overlap order; null when the table is
    // full or memory is short. Under a policy of one context at a time the
    // open one (if any) is superseded: it leaves the table, nothing is sent
    // for it, and its handle finds nothing from then on.
    ContextRef Open(const CProfilePolicy& policy, HWND owner, const LOGCONTEXTA& record,
                    bool enabled, OverlapChanges* changes = nullptr);
    // Closes it: true for the one caller that closed it, false when it was
    // closed already. The last context of one-at-a-time policy stays the
    // one those calls act on (its record is still read) until another opens.
    bool Close(const ContextRef& context, OverlapChanges* changes = nullptr);
    // Closes every context (unload).
    void CloseAll();

    // The open context of this handle, or null.
    ContextRef Find(HCTX handle) const;
    // The context the one-at-a-time calls act on whatever handle they are
    // given: the open one, else the last one closed; null before any.
    ContextRef Current() const;

    // A copy of the context's state; false (and nothing written) for null.
    bool View(const ContextRef& context, ContextView* view) const;
    // The same for the reader about to deliver to it: from then on the
    // context has been delivered to, and keeps its policy.
    bool ViewForDelivery(const ContextRef& context, ContextView* view);
    // Moves an open one-at-a-time context to the policy (one of several at a
    // time), when that changes none of the messages it has had or will get:
    // nothing delivered to it yet, its queue empty, and the message base 0
    // that numbers its messages as Wintab's defaults (it becomes WT_DEFBASE,
    // the same numbers). True when it moved.
    bool MoveToStandard(const ContextRef& context, const CProfilePolicy& policy);
    // WTSet: a new record under the same handle; false when it is closed.
    bool SetRecord(const ContextRef& context, const LOGCONTEXTA& record);
    // Sets the enabled state; true when it changed. A context enabled anew
    // goes on top. Its own new status is not among the changes.
    bool SetEnabled(const ContextRef& context, bool enabled, OverlapChanges* changes = nullptr);
    // Moves an open context to the top or the bottom; false when closed.
    bool Overlap(const ContextRef& context, bool toTop, OverlapChanges* changes = nullptr);

    // The overlap bits (CXS_ONTOP, CXS_OBSCURED) that the order across
    // every process gives the open context of this handle; they replace
    // this table's own from now on. True when its status changed, the
    // change in *change.
    bool SetSharedOverlap(HCTX handle, UINT bits, OverlapChange* change);

    std::size_t OpenCount() const;
    bool AnyEnabled() const;
    // The open contexts, top first.
    std::vector<ContextRef> InOverlapOrder() const;
    // The context that gets a stroke starting at the point (device units):
    // the topmost enabled one whose input area holds it, or null.
    ContextRef StrokeTarget(LONG x, LONG y, LONG xLines, LONG yLines) const;

private:
    using Statuses = std::vector<std::pair<const CContext*, UINT>>;

    HCTX NextHandle() REQUIRES(m_lock);
    void RemoveLocked(const ContextRef& context) REQUIRES(m_lock);
    UINT StatusLocked(const CContext& context) const REQUIRES(m_lock);
    void ViewLocked(const CContext& context, ContextView* view) const REQUIRES(m_lock);
    Statuses StatusesLocked() const REQUIRES(m_lock);
    // Adds the open contexts (but the one besides) whose overlap bits
    // differ from before.
    void DiffLocked(const Statuses& before, OverlapChanges* changes,
                    const CContext* besides = nullptr) const REQUIRES(m_lock);

    // Also guards each context's record, owner and state (CContext).
    platform::Lock m_lock;
    std::vector<ContextRef> m_open GUARDED_BY(m_lock);  // top first
    ContextRef m_current GUARDED_BY(m_lock);            // the one-at-a-time calls' context
    std::size_t m_nSerial GUARDED_BY(m_lock) = 0;
};
