#include "core/point_dispatcher.h"

#include <utility>

#include "core/api_trace.h"
#include "core/context_messages.h"
#include "core/context_mirror.h"
#include "core/move_mask.h"
#include "core/profile_policy.h"
#include "core/protocol_modes.h"
#include "platform/platform.h"

// A stroke's points go to the context's queue, its messages to its owner.
class CPointDispatcher::CWindowTarget final : public IDeliveryTarget {
public:
    CWindowTarget(CPointDispatcher& dispatcher, CContext& context, HWND owner)
        : m_dispatcher(dispatcher), m_context(context), m_owner(owner) {}
    std::optional<std::uint32_t> Queue(std::unique_ptr<CLine> point) override {
        m_dispatcher.CountDelivered();
        // The queue owns the point from here on.
        std::uint32_t serial = 0;
        if (!m_context.Queue().Append(point.release(), &serial)) return std::nullopt;
        return serial;
    }
    void Post(UINT msg, WPARAM wParam, LPARAM lParam) override {
        platform::PostToWindow(m_owner, msg, wParam, lParam);
    }

private:
    CPointDispatcher& m_dispatcher;
    CContext& m_context;
    HWND m_owner;
};

void CPointDispatcher::Post(const ContextView& view, UINT offset, WPARAM wParam, LPARAM lParam) {
    platform::PostToWindow(view.owner, view.policy->ReaderMessage(view.record.lcMsgBase, offset),
                           wParam, lParam);
}

bool CPointDispatcher::LiveView(ContextView* view) {
    if (!m_target->Policy().SeveralContexts()) {
        ContextRef current = m_contexts.Current();
        if (current && current != m_target) {
            current->m_delivery.TakeOver(m_target->m_delivery.Entered());
            m_target = current;
        }
    }
    return m_contexts.ViewForDelivery(m_target, view) && view->open;
}

void CPointDispatcher::CountDelivered() {
    const std::uint32_t now = platform::Clock().NowMs();
    const std::uint32_t since = now - m_nSecondStartMs.load();
    if (since >= 1000) {
        // A second with no point at all in it ends the rate at 0.
        m_nRate.store(since >= 2000 ? m_nCounted * 1000 / since : m_nCounted);
        m_nSecondStartMs.store(now);
        m_nCounted = 0;
    }
    ++m_nCounted;
}

std::uint32_t CPointDispatcher::PacketRate() const {
    const std::uint32_t since = platform::Clock().NowMs() - m_nSecondStartMs.load();
    return since >= 2000 ? 0 : m_nRate.load();
}

void CPointDispatcher::FollowCursor(const ContextView& view, const CLine& point,
                                    EStrokePoint where) {
    const PadGeometry& pad = ProtocolModeOf(m_settings.nProtocolMode).geometry;
    m_cursor.Follow(SystemMappingOf(view.record), SystemButtonOf(kPenTipSystemAction), point, where,
                    pad.nXLines, pad.nYLines);
    if (where == EStrokePoint::kStrokeEnd) m_bCursorFollows = false;
}

void CPointDispatcher::EndStroke() {
    if (m_bCursorFollows) m_cursor.Release();
    m_bCursorFollows = false;
    m_target.reset();
}

ContextRef CPointDispatcher::ChooseTarget(const CLine& point, std::uint64_t routedTo) const {
    if (routedTo != 0) {
        ContextView view;
        ContextRef routed = m_contexts.Find(HandleOfValue(routedTo));
        if (m_contexts.View(routed, &view) && view.open && view.enabled) return routed;
    }
    const PadGeometry& pad = ProtocolModeOf(m_settings.nProtocolMode).geometry;
    return m_contexts.StrokeTarget(point.m_x, point.m_y, pad.nXLines, pad.nYLines);
}

void CPointDispatcher::OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) {
    const std::uint64_t routedTo = std::exchange(m_routedTo, 0);
    if (!m_target) {
        ContextRef target = ChooseTarget(*point, routedTo);
        // A stroke that finds no context is tried again at each of its
        // points: said once, at its start.
        if (TraceOn() && target)
            TraceLine("stroke at %d,%d routed to context %p", static_cast<int>(point->m_x),
                      static_cast<int>(point->m_y), static_cast<void*>(target->Handle()));
        else if (TraceOn() && where == EStrokePoint::kStrokeStart)
            TraceLine("stroke at %d,%d routed to no context", static_cast<int>(point->m_x),
                      static_cast<int>(point->m_y));
        if (!target) return;
        m_target = target;
    }
    ContextView view;
    if (!LiveView(&view)) {
        // Closed under the stroke: the rest of it goes nowhere.
        if (m_bCursorFollows) m_cursor.Release();
        m_bCursorFollows = false;
        if (where == EStrokePoint::kStrokeEnd) EndStroke();
        return;
    }
    CStrokeDelivery& delivery = m_target->m_delivery;
    const DeliveryRules rules = RulesFor(*view.policy, view.handle, view.record);
    CWindowTarget target(*this, *m_target, view.owner);
    // Through the pad service, disabling a context whose enable moves the
    // port (a classic one) ends only this process's demand: the rest of the
    // stroke under way is cut here, as closing the port cuts it in-process.
    if (routedTo != 0 && !view.enabled && view.policy->EnableMovesThePort()) {
        delivery.Cut(rules, target);
        EndStroke();
        return;
    }
    const bool newStroke = !delivery.InStroke();
    const CStrokeDelivery::EStep step = delivery.Take(where, rules);
    if (step == CStrokeDelivery::EStep::kDrop) {
        EndStroke();
        return;
    }
    // A source that routes (the pad service) moves the cursor itself.
    if (newStroke)
        m_bCursorFollows = routedTo == 0 && view.policy->MovesSystemCursor(view.record.lcOptions);
    if (m_bCursorFollows) FollowCursor(view, *point, where);
    delivery.Deliver(std::move(point), where, step, rules, target);
    if (!delivery.InStroke()) EndStroke();
}

void CPointDispatcher::OnStrokeUnderWay(std::uint64_t context, bool entered) {
    ContextRef target = m_contexts.Find(HandleOfValue(context));
    if (!target) return;
    target->m_delivery.TakeOver(entered);
    m_target = std::move(target);
}

void CPointDispatcher::OnPenEvent(EPenEvent event) {
    switch (event) {
        case EPenEvent::kStrokeCut: {
            // The proximity pair is closed; the pen itself is still down, so
            // what follows of the stroke is routed afresh.
            if (!m_target) return;
            ContextView view;
            if (LiveView(&view)) {
                CWindowTarget target(*this, *m_target, view.owner);
                m_target->m_delivery.Cut(RulesFor(*view.policy, view.handle, view.record), target);
            }
            EndStroke();
            return;
        }
        case EPenEvent::kPadGone:
        case EPenEvent::kPadBack:
            for (const ContextRef& context : m_contexts.InOverlapOrder()) {
                ContextView view;
                if (!m_contexts.View(context, &view) || !view.policy->InfoChangeMessages())
                    continue;
                // No manager; everything may have changed.
                Post(view, kOffsetInfoChange, 0, 0);
            }
            return;
    }
}
