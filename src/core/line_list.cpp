/*
 * Keeps the queued points in one list under one lock, whether they are appended here or come
 * through an attached ring. The functions that look at the list or change it call PullLocked
 * first, so the ring's points are already in place when they count, read or delete. Those that can
 * change the room left then call RoomLocked, which tells the ring's writer how much it may still
 * send. m_nNextSerial follows the last point from either source, so the numbering goes on when a
 * ring comes or goes.
 */
#include "core/line_list.h"

#include <utility>

#include "core/api_trace.h"

CPacketQueue::CPacketQueue(BoundRule bounded, std::uint32_t firstSerial)
    : m_lock(platform::CreateLock()), m_bounded(bounded), m_nNextSerial(firstSerial) {}

CPacketQueue::~CPacketQueue() {
    // Flush takes the lock itself, so the lock can be destroyed only after it.
    Flush();
    platform::DestroyLock(m_lock);
}

bool CPacketQueue::Append(CLine* point, std::uint32_t* serial) {
    {
        platform::LockGuard guard(m_lock);
        // What the ring holds came before.
        PullLocked();
        const bool bounded = m_bounded && m_bounded();
        // A full queue refuses the new point and keeps the old ones: with a size of 128 and 128
        // points queued, the next one is dropped.
        if (!bounded || m_list.GetCount() < m_nSize) {
            // With a ring attached the serial is claimed from it, so that appended points and the
            // ring's share one numbering.
            point->m_serial = m_ring ? m_ring->ClaimSerial() : m_nNextSerial;
            m_nNextSerial = point->m_serial + 1;
            if (serial) *serial = point->m_serial;
            m_list.AddTail(point);
            RoomLocked();
            return true;
        }
        m_bOverflow.store(true);
    }
    // The caller gave the point away in either case, so a refused one is deleted here, after the
    // lock is released.
    delete point;
    return false;
}

int CPacketQueue::DeleteHead(int max) {
    int count = 0;
    for (; count < max && !m_list.IsEmpty(); ++count) delete m_list.RemoveHead();
    return count;
}

int CPacketQueue::DropHead(int max) {
    platform::LockGuard guard(m_lock);
    PullLocked();
    const int dropped = DeleteHead(max);
    RoomLocked();
    return dropped;
}

void CPacketQueue::Flush() {
    platform::LockGuard guard(m_lock);
    PullLocked();
    // Counted after the pull, so points that were still in the ring are deleted too.
    DeleteHead(m_list.GetCount());
    RoomLocked();
}

int CPacketQueue::Count() const {
    platform::LockGuard guard(m_lock);
    PullLocked();
    return m_list.GetCount();
}

bool CPacketQueue::Serials(std::uint32_t* oldest, std::uint32_t* newest) const {
    platform::LockGuard guard(m_lock);
    PullLocked();
    if (m_list.IsEmpty()) return false;
    if (oldest) *oldest = static_cast<const CLine*>(m_list.GetHead())->m_serial;
    if (newest) *newest = static_cast<const CLine*>(m_list.GetTail())->m_serial;
    return true;
}

// ConsumeThrough removes heads until it meets the serial and does not check for an empty list, so
// it relies on this answer under the same lock.
bool CPacketQueue::HoldsSerial(std::uint32_t serial) const {
    for (POSITION pos = m_list.GetHeadPosition(); pos;)
        if (static_cast<const CLine*>(m_list.GetNext(pos))->m_serial == serial) return true;
    return false;
}

int CPacketQueue::Size() const {
    platform::LockGuard guard(m_lock);
    return m_nSize;
}

bool CPacketQueue::SetSize(int n) {
    if (n < 1 || n > kMaxSize) return false;
    platform::LockGuard guard(m_lock);
    PullLocked();
    // Every point goes, even when the new size could hold them; a size out of range has returned
    // before this.
    DeleteHead(m_list.GetCount());
    m_nSize = n;
    RoomLocked();
    return true;
}

void CPacketQueue::SetBoundRule(BoundRule bounded) {
    platform::LockGuard guard(m_lock);
    m_bounded = bounded;
    RoomLocked();
}

bool CPacketQueue::TakeOverflow() { return m_bOverflow.exchange(false); }

// The packet calls look while they hold the lock, the ring already read.
bool CPacketQueue::Overflowed() const { return m_bOverflow.load(); }

void CPacketQueue::AttachRing(std::shared_ptr<CPointRingReader> ring) {
    platform::LockGuard guard(m_lock);
    // Empties a ring attached earlier before it is replaced, and brings m_nNextSerial up to date
    // for Begin below. The new ring must not be null.
    PullLocked();
    m_ring = std::move(ring);
    m_ring->Begin(m_nNextSerial);
    RoomLocked();
}

std::shared_ptr<CPointRingReader> CPacketQueue::DetachRing(const CPointRingReader* ring) {
    platform::LockGuard guard(m_lock);
    if (m_ring.get() != ring) return nullptr;
    PullLocked();
    // PullLocked lets go of a spoilt ring, so this can be null although a ring was attached on
    // entry.
    std::shared_ptr<CPointRingReader> detached = std::move(m_ring);
    // The writer may have dropped points after the last one read: the
    // serials it gave go on here.
    if (detached && SerialNotAfter(m_nNextSerial, detached->NextSerial()))
        m_nNextSerial = detached->NextSerial();
    return detached;
}

void CPacketQueue::TakeFromRing() {
    platform::LockGuard guard(m_lock);
    PullLocked();
}

bool CPacketQueue::DeliveredThroughRing() {
    platform::LockGuard guard(m_lock);
    return m_ring && m_ring->Delivered();
}

std::uint32_t CPacketQueue::RingPacketRate(std::uint32_t nowMs) {
    platform::LockGuard guard(m_lock);
    return m_ring ? m_ring->PacketRate(nowMs) : 0;
}

void CPacketQueue::PullLocked() const {
    if (!m_ring) return;
    bool pulled = false;
    CLine got;
    EStrokePoint where = EStrokePoint::kStrokeMove;
    while (m_ring->Next(&got, &where)) {
        auto* point = new CLine;
        *point = got;  // the values; the stamp and the serial go with them here
        point->m_time = got.m_time;
        point->m_serial = got.m_serial;
        // Taken from the point rather than counted up, since serials may skip where the writer
        // dropped points.
        m_nNextSerial = got.m_serial + 1;
        m_list.AddTail(point);
        pulled = true;
    }
    // Dropped for want of room: the next packet handed out says so.
    if (m_ring->TakeOverflow()) m_bOverflow.store(true);
    if (m_ring->Spoilt()) {
        // The writer broke the ring's rules: what came before stays, nothing
        // more is read from it.
        if (TraceOn()) TraceLine("pad service: a shared queue's counts made no sense; left");
        // The serial only moves forward: with 10 here and 14 in the ring the queue goes on at 14,
        // with 10 here and 8 there it stays at 10.
        if (SerialNotAfter(m_nNextSerial, m_ring->NextSerial()))
            m_nNextSerial = m_ring->NextSerial();
        m_ring.reset();
        return;
    }
    if (pulled) RoomLocked();
}

void CPacketQueue::RoomLocked() const {
    if (!m_ring) return;
    const bool bounded = m_bounded && m_bounded();
    const int left = m_nSize - m_list.GetCount();
    // A size of 128 with 100 queued leaves room for 28. The list can be longer than the bound
    // after an unbounded spell; the negative rest then becomes 0, not a huge unsigned number.
    m_ring->SetRoom(!bounded   ? pointring::kSlots
                    : left > 0 ? static_cast<std::uint32_t>(left)
                               : 0u);
}
