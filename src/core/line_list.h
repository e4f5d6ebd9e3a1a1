// The packet queue: CLine points, oldest at the head, each with its serial
// number. The worker appends, application threads take points off, peek at
// them and flush. One lock guards every list operation; it is held for that
// operation only, and the callbacks that see points under it must not take
// a lock or post a message.
//
// Through the pad service the points may come through a ring shared with
// the service (CPointRingReader), which writes them with their serials:
// every operation first takes what the ring holds into the list, so the
// application's own thread reads them as it asks, and tells the ring how
// much room the bound leaves.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/line.h"
#include "core/point_ring.h"
#include "framework/object_list.h"
#include "platform/platform.h"

// The list the queue keeps its points in (nodes in blocks of ten).
class CLineList : public CObList {
public:
    CLineList() : CObList(10) {}
};

class CPacketQueue {
public:
    // Whether the bound applies to the next append: a standard context's
    // queue holds at most Size() points, a classic one is unbounded.
    using BoundRule = bool (*)();

    inline static constexpr int kDefaultSize = 128;
    inline static constexpr int kMaxSize = 4096;

    // A new queue is empty, has the default bound, and gives its first point
    // firstSerial.
    explicit CPacketQueue(BoundRule bounded, std::uint32_t firstSerial = 1);
    ~CPacketQueue();  // deletes the points still queued
    CPacketQueue(const CPacketQueue&) = delete;
    CPacketQueue& operator=(const CPacketQueue&) = delete;

    // Appends under the lock; the queue owns the point from then on and
    // gives it the next serial (in m_serial, and in *serial when asked). A
    // point that finds a bounded queue full is deleted without a serial and
    // the overflow noted: false.
    bool Append(CLine* point, std::uint32_t* serial = nullptr);

    // Under the lock, from reading the head to unlinking its node: hands the
    // head point to use(const CLine&), deletes it and unlinks the node.
    // false when the queue is empty.
    template <class Use>
    bool ConsumeHead(Use&& use) {
        platform::LockGuard guard(m_lock);
        PullLocked();
        if (m_list.IsEmpty()) return false;
        CLine* head = static_cast<CLine*>(m_list.GetHead());
        if (head) use(static_cast<const CLine&>(*head));
        delete head;
        m_list.RemoveHead();
        RoomLocked();
        return true;
    }

    // The point with this serial: every older point is deleted unseen, that
    // one is handed to use(const CLine&) and deleted, all in one step. false,
    // with nothing changed, when no queued point has the serial.
    template <class Use>
    bool ConsumeThrough(std::uint32_t serial, Use&& use) {
        platform::LockGuard guard(m_lock);
        PullLocked();
        if (!HoldsSerial(serial)) return false;
        for (;;) {
            CLine* head = static_cast<CLine*>(m_list.RemoveHead());
            const bool found = head->m_serial == serial;
            if (found) use(static_cast<const CLine&>(*head));
            delete head;
            if (found) break;
        }
        RoomLocked();
        return true;
    }

    // Hands up to max of the oldest points to use(const CLine&), oldest
    // first, and leaves them queued; returns how many it handed.
    template <class Use>
    int PeekHead(int max, Use&& use) const {
        platform::LockGuard guard(m_lock);
        PullLocked();
        int count = 0;
        for (POSITION pos = m_list.GetHeadPosition(); pos && count < max; ++count)
            use(static_cast<const CLine&>(*static_cast<CLine*>(m_list.GetNext(pos))));
        return count;
    }

    // The points whose serials run from first to last, both included, in
    // serial order (so across the wrap of the counter; first after last is
    // an empty range). The oldest max of them are handed to use(const
    // CLine&) and, when take is set, deleted and unlinked; the others stay.
    // Returns how many points the range holds.
    template <class Use>
    int VisitRange(std::uint32_t first, std::uint32_t last, int max, bool take, Use&& use) {
        platform::LockGuard guard(m_lock);
        PullLocked();
        if (!SerialNotAfter(first, last)) return 0;
        const std::uint32_t span = last - first;
        int found = 0;
        for (POSITION pos = m_list.GetHeadPosition(); pos;) {
            const POSITION at = pos;
            CLine* point = static_cast<CLine*>(m_list.GetNext(pos));
            // Older than first, then newer than last: the rest are newer still.
            if (!SerialNotAfter(first, point->m_serial)) continue;
            if (point->m_serial - first > span) break;
            if (found++ >= max) continue;
            use(static_cast<const CLine&>(*point));
            if (!take) continue;
            delete point;
            m_list.RemoveAt(at);
        }
        if (take) RoomLocked();
        return found;
    }

    // The lock the callbacks above run under, which also guards what only
    // they touch (a context's last packet).
    platform::Lock CallbackLock() const RETURN_CAPABILITY(m_lock) { return m_lock; }

    // Deletes up to max of the oldest points; returns how many.
    int DropHead(int max);
    // Deletes every queued point and leaves the queue empty. The serials go
    // on from where they were.
    void Flush();
    int Count() const;
    // The serials of the oldest and the newest queued point; false, with
    // both left as they were, when the queue is empty.
    bool Serials(std::uint32_t* oldest, std::uint32_t* newest) const;

    // The bound of a bounded queue (WTQueueSizeSet/Get): 1 .. kMaxSize, and
    // a new size starts an empty queue; false, with nothing changed, for a
    // size out of range.
    int Size() const;
    bool SetSize(int n);
    // A new rule for the appends from now on.
    void SetBoundRule(BoundRule bounded);
    // True once after points were dropped for a full queue.
    bool TakeOverflow();
    // Whether points were dropped since the last TakeOverflow (a look that
    // leaves the flag).
    bool Overflowed() const;

    // The points come through the ring too from now on, the first of them
    // with the queue's next serial; the ring is told the room the bound
    // leaves whenever that changes.
    void AttachRing(std::shared_ptr<CPointRingReader> ring);
    // The ring's points are taken into the queue and the ring is let go of
    // (when it is the one attached); the serials go on after the ring's.
    // Returns the ring, to read what its writer said last.
    std::shared_ptr<CPointRingReader> DetachRing(const CPointRingReader* ring);
    // Takes what the ring holds into the queue now (the ring fills while
    // the application fetches nothing).
    void TakeFromRing();
    // What the ring's writer says: something was delivered to the context
    // through it; the points a second it delivered.
    bool DeliveredThroughRing();
    std::uint32_t RingPacketRate(std::uint32_t nowMs);

private:
    // Serial order: a comes no later than b, across the wrap of the
    // counter (the two are less than half its range apart).
    static bool SerialNotAfter(std::uint32_t a, std::uint32_t b) {
        return static_cast<std::int32_t>(b - a) >= 0;
    }
    bool HoldsSerial(std::uint32_t serial) const REQUIRES(m_lock);
    int DeleteHead(int max) REQUIRES(m_lock);
    // Takes what the ring holds into the list: where the points are kept
    // changes, not which the queue holds, so a look at the queue may do it.
    void PullLocked() const REQUIRES(m_lock);
    // Tells the ring how many more points the bound lets it hold.
    void RoomLocked() const REQUIRES(m_lock);

    platform::Lock m_lock;
    BoundRule m_bounded GUARDED_BY(m_lock);
    mutable CLineList m_list GUARDED_BY(m_lock);  // mutable: see PullLocked
    int m_nSize GUARDED_BY(m_lock) = kDefaultSize;
    mutable std::uint32_t m_nNextSerial GUARDED_BY(m_lock);
    // Set under the lock, taken by the packet calls while they may hold it.
    mutable std::atomic<bool> m_bOverflow{false};
    mutable std::shared_ptr<CPointRingReader> m_ring GUARDED_BY(m_lock);
};
