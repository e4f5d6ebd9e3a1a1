/*
 * Gives a new context its queue: one handed over, or a fresh one.
 */
#include "core/context.h"

namespace {
bool Bounded() { return true; }
bool Unbounded() { return false; }
}  // namespace

// A QueueBound of 0, as in the classic profile, selects Unbounded.
CContext::CContext(HCTX handle, const CProfilePolicy& policy, std::shared_ptr<CPacketQueue> queue)
    : m_handle(handle),
      m_policy(policy),
      m_queue(queue ? std::move(queue)
                    : std::make_shared<CPacketQueue>(policy.QueueBound() != 0 ? &Bounded
                                                                              : &Unbounded)) {}
