#include "core/context.h"

#include <cassert>

namespace {
bool Bounded() { return true; }
bool Unbounded() { return false; }
CPacketQueue::BoundRule BoundOf(const CProfilePolicy& policy) {
    return policy.BoundsQueues() ? &Bounded : &Unbounded;
}
}  // namespace

CContext::CContext(HCTX handle, const CProfilePolicy& policy, platform::Lock tableLock,
                   std::shared_ptr<CPacketQueue> queue)
    : m_handle(handle),
      m_policy(&policy),
      m_queue(queue ? std::move(queue) : std::make_shared<CPacketQueue>(BoundOf(policy))),
      m_tableLock(tableLock) {}

void CContext::TableLockHeld(platform::Lock held) const {
    // Another table's lock guards none of this context (checked in the
    // debug builds: the sanitizers' trees).
    assert(held == m_tableLock);
    (void)held;
}

void CContext::TakePolicy(const CProfilePolicy& policy) {
    m_queue->SetBoundRule(BoundOf(policy));
    m_policy.store(&policy);
}
