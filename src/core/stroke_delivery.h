// How the points of a stroke become a context's packets and messages: which
// points are queued, which messages go to the owner, and in what order, as
// the context's policy and record say. The in-process dispatcher and the pad
// service (for a context whose queue it writes itself) go by the same rules
// and the same code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/line.h"
#include "core/move_mask.h"
#include "core/point_source.h"
#include "core/profile_policy.h"
#include "wintab/wintab.h"

// What a context's policy and record decide for its strokes.
struct DeliveryRules {
    HCTX handle = nullptr;
    UINT packetMessage = 0;  // the numbers its owner hears them by
    UINT proximityMessage = 0;
    UINT cursorMessage = 0;
    bool postsPackets = false;         // WT_PACKET for each queued point
    bool serialInPacket = false;       // WT_PACKET's wParam is the serial; else 1
    bool queuesBeforeEnter = false;    // the first point is queued before the enter
    bool entersResumedStroke = false;  // a stroke whose start was cut off enters
    bool cursorMessages = false;       // WT_CSRCHANGE as the pen first enters
    bool filtersMoves = false;         // lcMoveMask decides which moves queue
    WTPKT moveMask = 0;
    WTPKT pktData = 0;
};

DeliveryRules RulesFor(const CProfilePolicy& policy, HCTX handle, const LOGCONTEXTA& record);

// Where a context's points and messages go.
class IDeliveryTarget {
public:
    virtual ~IDeliveryTarget() = default;
    // Queues the point: its serial, or none when a full queue dropped it.
    virtual std::optional<std::uint32_t> Queue(std::unique_ptr<CLine> point) = 0;
    virtual void Post(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// One context's share of the strokes: the stroke under way for it, and
// what its messages owe.
class CStrokeDelivery {
public:
    enum class EStep : std::uint8_t {
        kDrop,   // the point goes no further (all that is left of a cut-off stroke is its end)
        kEnter,  // the stroke begins for the context with this point
        kGoOn,   // a further point of the stroke under way
    };
    // What the point is to the context's stroke; from kEnter or kGoOn on,
    // the stroke is under way.
    EStep Take(EStrokePoint where, const DeliveryRules& rules);
    // Queues the point and posts what goes with it; the stroke ends at its
    // end point.
    void Deliver(std::unique_ptr<CLine> point, EStrokePoint where, EStep step,
                 const DeliveryRules& rules, IDeliveryTarget& target);
    // The stroke under way stops here: the leave owed is posted.
    void Cut(const DeliveryRules& rules, IDeliveryTarget& target);
    // The stroke under way goes on from another delivery's (the pad
    // service's for the same context, another context's it superseded),
    // with its enter posted or not.
    void TakeOver(bool entered);
    // The cursor change was posted already (by another delivery).
    void SetCursorTold() { m_cursorTold = true; }

    bool InStroke() const { return m_inStroke; }
    bool Entered() const { return m_entered; }
    bool CursorTold() const { return m_cursorTold; }

private:
    std::optional<std::uint32_t> Queue(std::unique_ptr<CLine> point, IDeliveryTarget& target);
    void PostPacket(std::uint32_t serial, const DeliveryRules& rules, IDeliveryTarget& target);
    void Enter(const DeliveryRules& rules, IDeliveryTarget& target);
    void Leave(const DeliveryRules& rules, IDeliveryTarget& target);

    bool m_inStroke = false;
    bool m_entered = false;  // an enter was posted and its leave not yet
    bool m_cursorTold = false;
    MoveBaseline m_lastQueued;  // the last point queued, as lcMoveMask compares a move
};
