#include "core/stroke_delivery.h"

#include <utility>

#include "core/context_messages.h"

namespace {

// The classic WT_PACKET's wParam, and WT_CSRCHANGE's: a constant, not a
// packet serial number.
constexpr WPARAM kPacketWParam = 1;

WPARAM AsWParam(HCTX handle) { return reinterpret_cast<WPARAM>(handle); }
LPARAM AsLParam(HCTX handle) { return reinterpret_cast<LPARAM>(handle); }

}  // namespace

DeliveryRules RulesFor(const CProfilePolicy& policy, HCTX handle, const LOGCONTEXTA& record) {
    DeliveryRules r;
    r.handle = handle;
    r.packetMessage = policy.ReaderMessage(record.lcMsgBase, kOffsetPacket);
    r.proximityMessage = policy.ReaderMessage(record.lcMsgBase, kOffsetProximity);
    r.cursorMessage = policy.ReaderMessage(record.lcMsgBase, kOffsetCsrChange);
    r.postsPackets = policy.PacketMessages(record.lcOptions);
    // A standard packet's message carries its serial.
    r.serialInPacket = policy.PacketFill() == EPacketFill::kStandard;
    r.queuesBeforeEnter = policy.QueuesBeforeEnter();
    r.entersResumedStroke = policy.EntersResumedStroke();
    r.cursorMessages = policy.CursorChangeMessage(record.lcOptions);
    r.filtersMoves = policy.FiltersMoves();
    r.moveMask = record.lcMoveMask;
    r.pktData = record.lcPktData;
    return r;
}

CStrokeDelivery::EStep CStrokeDelivery::Take(EStrokePoint where, const DeliveryRules& rules) {
    if (m_inStroke) return EStep::kGoOn;
    // A stroke that began while the reading was stopped (the pen was down
    // across it) reaches the context at the point it resumes at.
    const bool resumes = where != EStrokePoint::kStrokeStart;
    EStep step = resumes ? EStep::kGoOn : EStep::kEnter;
    if (resumes && rules.entersResumedStroke) {
        // Announced as a stroke of its own, unless all that is left of it
        // is its end.
        if (where == EStrokePoint::kStrokeEnd) return EStep::kDrop;
        step = EStep::kEnter;
    }
    m_inStroke = true;
    return step;
}

void CStrokeDelivery::Deliver(std::unique_ptr<CLine> point, EStrokePoint where, EStep step,
                              const DeliveryRules& rules, IDeliveryTarget& target) {
    const bool enter = step == EStep::kEnter;
    // A move that changes nothing the context watches makes no packet.
    if (!enter && where == EStrokePoint::kStrokeMove && rules.filtersMoves &&
        !MakesMovePacket(*point, m_lastQueued, rules.moveMask, rules.pktData))
        return;
    if (enter) {
        if (rules.queuesBeforeEnter) {
            const std::optional<std::uint32_t> queued = Queue(std::move(point), target);
            Enter(rules, target);
            if (queued) PostPacket(*queued, rules, target);
            return;
        }
        Enter(rules, target);
    }
    if (const std::optional<std::uint32_t> queued = Queue(std::move(point), target))
        PostPacket(*queued, rules, target);
    if (where == EStrokePoint::kStrokeEnd) {
        Leave(rules, target);
        m_inStroke = false;
    }
}

void CStrokeDelivery::Cut(const DeliveryRules& rules, IDeliveryTarget& target) {
    if (m_inStroke && m_entered) Leave(rules, target);
    m_inStroke = false;
    m_entered = false;
}

void CStrokeDelivery::TakeOver(bool entered) {
    m_inStroke = true;
    m_entered = entered;
}

std::optional<std::uint32_t> CStrokeDelivery::Queue(std::unique_ptr<CLine> point,
                                                    IDeliveryTarget& target) {
    m_lastQueued = MoveBaselineOf(*point);
    return target.Queue(std::move(point));
}

void CStrokeDelivery::PostPacket(std::uint32_t serial, const DeliveryRules& rules,
                                 IDeliveryTarget& target) {
    if (!rules.postsPackets) return;
    target.Post(rules.packetMessage, rules.serialInPacket ? WPARAM{serial} : kPacketWParam,
                AsLParam(rules.handle));
}

void CStrokeDelivery::Enter(const DeliveryRules& rules, IDeliveryTarget& target) {
    target.Post(rules.proximityMessage, AsWParam(rules.handle), kProximityEnter);
    m_entered = true;
    // A context that asks for cursor messages hears once, as the pen first
    // enters it, that the pen is the cursor now.
    if (!m_cursorTold && rules.cursorMessages) {
        m_cursorTold = true;
        target.Post(rules.cursorMessage, kPacketWParam, AsLParam(rules.handle));
    }
}

void CStrokeDelivery::Leave(const DeliveryRules& rules, IDeliveryTarget& target) {
    target.Post(rules.proximityMessage, AsWParam(rules.handle), kProximityLeave);
    m_entered = false;
}
