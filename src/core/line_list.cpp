#include "core/line_list.h"

CPacketQueue::CPacketQueue(BoundRule bounded, std::uint32_t firstSerial)
    : m_lock(platform::CreateLock()), m_bounded(bounded), m_nNextSerial(firstSerial) {}

CPacketQueue::~CPacketQueue() {
    Flush();
    platform::DestroyLock(m_lock);
}

bool CPacketQueue::Append(CLine* point, std::uint32_t* serial) {
    {
        platform::LockGuard guard(m_lock);
        const bool bounded = m_bounded && m_bounded();
        if (!bounded || m_list.GetCount() < m_nSize) {
            point->m_serial = m_nNextSerial++;
            if (serial) *serial = point->m_serial;
            m_list.AddTail(point);
            return true;
        }
        m_bOverflow.store(true);
    }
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
    return DeleteHead(max);
}

void CPacketQueue::Flush() {
    platform::LockGuard guard(m_lock);
    DeleteHead(m_list.GetCount());
}

int CPacketQueue::Count() const {
    platform::LockGuard guard(m_lock);
    return m_list.GetCount();
}

bool CPacketQueue::Serials(std::uint32_t* oldest, std::uint32_t* newest) const {
    platform::LockGuard guard(m_lock);
    if (m_list.IsEmpty()) return false;
    if (oldest) *oldest = static_cast<const CLine*>(m_list.GetHead())->m_serial;
    if (newest) *newest = static_cast<const CLine*>(m_list.GetTail())->m_serial;
    return true;
}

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
    DeleteHead(m_list.GetCount());
    m_nSize = n;
    return true;
}

void CPacketQueue::SetBoundRule(BoundRule bounded) {
    platform::LockGuard guard(m_lock);
    m_bounded = bounded;
}

bool CPacketQueue::TakeOverflow() { return m_bOverflow.exchange(false); }
bool CPacketQueue::Overflowed() const { return m_bOverflow.load(); }
