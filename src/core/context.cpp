#include "core/context.h"

namespace {
bool Bounded() { return true; }
bool Unbounded() { return false; }
CPacketQueue::BoundRule BoundOf(const CProfilePolicy& policy) {
    return policy.BoundsQueues() ? &Bounded : &Unbounded;
}
}  // namespace

CContext::CContext(HCTX handle, const CProfilePolicy& policy, std::shared_ptr<CPacketQueue> queue)
    : m_handle(handle),
      m_policy(&policy),
      m_queue(queue ? std::move(queue) : std::make_shared<CPacketQueue>(BoundOf(policy))) {}

void CContext::TakePolicy(const CProfilePolicy& policy) {
    m_queue->SetBoundRule(BoundOf(policy));
    m_policy.store(&policy);
}
