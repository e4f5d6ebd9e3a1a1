#include "service/delivery_plan.h"

#include <cstring>

#include "core/context_mirror.h"
#include "core/profile_policy.h"

namespace {

std::uint16_t Flag(bool on, std::uint16_t flag) { return on ? flag : std::uint16_t{0}; }

}  // namespace

padwire::ContextDelivery PlanDelivery(const ContextView& view, const char* ringToken,
                                      padwire::EPosting posting, bool cursorTold) {
    const CProfilePolicy& policy = *view.policy;
    const DeliveryRules rules = RulesFor(policy, view.handle, view.record);
    padwire::ContextDelivery d;
    d.context = HandleValue(view.handle);
    std::strncpy(d.ring.data(), ringToken, d.ring.size() - 1);
    d.packetMessage = rules.packetMessage;
    d.proximityMessage = rules.proximityMessage;
    d.cursorMessage = rules.cursorMessage;
    d.moveMask = rules.moveMask;
    d.pktData = rules.pktData;
    d.flags =
        static_cast<std::uint16_t>(Flag(rules.postsPackets, padwire::kPostsPackets) |
                                   Flag(rules.serialInPacket, padwire::kSerialInPacket) |
                                   Flag(rules.queuesBeforeEnter, padwire::kQueuesBeforeEnter) |
                                   Flag(rules.entersResumedStroke, padwire::kEntersResumedStroke) |
                                   Flag(rules.cursorMessages, padwire::kCursorMessages) |
                                   Flag(rules.filtersMoves, padwire::kFiltersMoves) |
                                   // Through the service a classic disable ends only this process's
                                   // demand: the stroke under way ends there for the context.
                                   Flag(policy.EnableMovesThePort(), padwire::kDisableCutsStroke) |
                                   Flag(policy.BoundsQueues(), padwire::kBoundedQueue) |
                                   Flag(cursorTold, padwire::kCursorTold));
    d.posting = posting;
    return d;
}

std::array<std::uint32_t, 3> DeliveryMessages(const padwire::ContextDelivery& delivery) {
    return {delivery.packetMessage, delivery.proximityMessage, delivery.cursorMessage};
}

DeliveryRules RulesOfDelivery(const padwire::ContextDelivery& d) {
    DeliveryRules r;
    r.handle = HandleOfValue(d.context);
    r.packetMessage = d.packetMessage;
    r.proximityMessage = d.proximityMessage;
    r.cursorMessage = d.cursorMessage;
    r.postsPackets = (d.flags & padwire::kPostsPackets) != 0;
    r.serialInPacket = (d.flags & padwire::kSerialInPacket) != 0;
    r.queuesBeforeEnter = (d.flags & padwire::kQueuesBeforeEnter) != 0;
    r.entersResumedStroke = (d.flags & padwire::kEntersResumedStroke) != 0;
    r.cursorMessages = (d.flags & padwire::kCursorMessages) != 0;
    r.filtersMoves = (d.flags & padwire::kFiltersMoves) != 0;
    r.moveMask = d.moveMask;
    r.pktData = d.pktData;
    return r;
}
