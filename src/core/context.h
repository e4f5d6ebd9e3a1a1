// CContext: one open context. Its handle is a value of the context table,
// never an address: a handle that names no open context finds nothing.
// The record, owner, enabled state and open state are guarded by the
// table's lock (read them through the table); the queue has its own lock,
// which also guards the last packet handed out; the reader's fields are the
// reader thread's own.
#pragma once

#include <memory>

#include "core/line_list.h"
#include "core/profile_policy.h"
#include "core/stroke_delivery.h"
#include "platform/platform.h"
#include "wintab/wintab.h"

// A packet's values as the next one's relative fields and PK_CHANGED
// compare with them. Before the first packet: none, the pen up.
struct PacketBaseline {
    bool bAny = false;  // a packet was handed out
    UINT status = 0;
    DWORD time = 0;
    UINT serial = 0;
    DWORD buttons = 0;  // absolute: bit 0 the tip
    LONG x = 0;         // mapped, as the packet had it
    LONG y = 0;
    UINT pressure = 0;
};

class CContext {
public:
    // A queue of its own, or the one given: a one-at-a-time context takes
    // over the queue of the context it supersedes, as the driver's one queue.
    // tableLock: the lock of the table it is opened in.
    CContext(HCTX handle, const CProfilePolicy& policy, platform::Lock tableLock,
             std::shared_ptr<CPacketQueue> queue = nullptr);
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    HCTX Handle() const { return m_handle; }
    // The profile the context was opened under, until it closes; under
    // auto a classic context may move to the standard one before anything
    // was delivered to it (CContextTable::MoveToStandard).
    const CProfilePolicy& Policy() const { return *m_policy.load(); }

    // Its own packet queue, bounded as its policy says, with its own
    // serials.
    CPacketQueue& Queue() { return *m_queue; }
    const std::shared_ptr<CPacketQueue>& SharedQueue() const { return m_queue; }

    // The packet the context last handed out, as relative fields and
    // PK_CHANGED compare with it. Only the packet writer touches it, under
    // the queue's lock.
    PacketBaseline m_lastPacket GUARDED_BY(m_queue->CallbackLock());
    // The packet writer, called by the queue under its lock, says so before
    // it touches the last packet: the analysis does not follow a lock into
    // a callback.
    void QueueLockHeldByCaller() const ASSERT_CAPABILITY(m_queue->CallbackLock()) {}

    // The reader thread's: the stroke under way for it, the cursor
    // announced, the last point queued (as lcMoveMask compares a move).
    CStrokeDelivery m_delivery;

private:
    friend class CContextTable;

    // The policy and the queue's bound follow it.
    void TakePolicy(const CProfilePolicy& policy);

    // The table, holding its lock, says so before it touches the fields
    // that lock guards: the lock must be this context's table's.
    void TableLockHeld(platform::Lock held) const REQUIRES(held) ASSERT_CAPABILITY(m_tableLock);

    const HCTX m_handle;
    std::atomic<const CProfilePolicy*> m_policy;
    const std::shared_ptr<CPacketQueue> m_queue;
    // The lock of the table it was opened in: it guards what follows.
    const platform::Lock m_tableLock;
    LOGCONTEXTA m_record GUARDED_BY(m_tableLock){};
    HWND m_owner GUARDED_BY(m_tableLock) = nullptr;
    bool m_bEnabled GUARDED_BY(m_tableLock) = false;
    bool m_bOpen GUARDED_BY(m_tableLock) = true;
    // The reader has begun delivering to it (a stroke's point or proximity).
    bool m_bDelivered GUARDED_BY(m_tableLock) = false;
    // The overlap bits the order across every process gives it (the pad
    // service's), once it has said; this table's own order otherwise.
    bool m_bSharedOverlap GUARDED_BY(m_tableLock) = false;
    UINT m_nSharedOverlap GUARDED_BY(m_tableLock) = 0;
};
