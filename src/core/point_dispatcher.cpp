#include "core/point_dispatcher.h"

#include <utility>

#include "core/api_trace.h"
#include "core/context_messages.h"
#include "core/context_mirror.h"
#include "core/move_mask.h"
#include "core/profile_policy.h"
#include "core/protocol_modes.h"
#include "platform/platform.h"

namespace {

// The classic WT_PACKET's wParam, and WT_CSRCHANGE's: a constant, not a
// packet serial number.
constexpr WPARAM kPacketWParam = 1;

WPARAM AsWParam(HCTX handle) { return reinterpret_cast<WPARAM>(handle); }
LPARAM AsLParam(HCTX handle) { return reinterpret_cast<LPARAM>(handle); }

}  // namespace

void CPointDispatcher::Post(const ContextView& view, UINT offset, WPARAM wParam, LPARAM lParam) {
    platform::PostToWindow(view.owner, view.policy->ReaderMessage(view.record.lcMsgBase, offset),
                           wParam, lParam);
}

void CPointDispatcher::PostPacket(const ContextView& view, std::uint32_t serial) {
    if (!view.policy->PacketMessages(view.record.lcOptions)) return;
    // A standard packet's message carries its serial.
    const WPARAM wParam =
        view.policy->PacketFill() == EPacketFill::kStandard ? WPARAM{serial} : kPacketWParam;
    Post(view, kOffsetPacket, wParam, AsLParam(view.handle));
}

void CPointDispatcher::PostEnter(const ContextView& view) {
    Post(view, kOffsetProximity, AsWParam(view.handle), kProximityEnter);
    m_bProximityPosted = true;
    // A context that asks for cursor messages hears once, as the pen first
    // enters it, that the pen is the cursor now.
    if (!m_target->m_bCursorAnnounced && view.policy->CursorChangeMessage(view.record.lcOptions)) {
        m_target->m_bCursorAnnounced = true;
        Post(view, kOffsetCsrChange, kPacketWParam, AsLParam(view.handle));
    }
}

void CPointDispatcher::PostLeave(const ContextView& view) {
    Post(view, kOffsetProximity, AsWParam(view.handle), kProximityLeave);
    m_bProximityPosted = false;
}

bool CPointDispatcher::LiveView(ContextView* view) {
    if (!m_target->Policy().SeveralContexts()) {
        ContextRef current = m_contexts.Current();
        if (current) m_target = current;
    }
    return m_contexts.ViewForDelivery(m_target, view) && view->open;
}

std::optional<std::uint32_t> CPointDispatcher::Queue(std::unique_ptr<CLine> point) {
    CountDelivered();
    m_target->m_lastQueued = MoveBaselineOf(*point);
    // The queue owns the point from here on.
    std::uint32_t serial = 0;
    if (!m_target->Queue().Append(point.release(), &serial)) return std::nullopt;
    return serial;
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
    m_bProximityPosted = false;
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
    bool enter = false;
    bool newStroke = false;
    if (!m_target) {
        // A stroke that began while the reading was stopped (the pen was
        // down across it) is routed from the point it resumes at.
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
        const bool resumes = where != EStrokePoint::kStrokeStart;
        if (resumes && target->Policy().EntersResumedStroke()) {
            // Announced as a stroke of its own, unless all that is left of
            // it is its end.
            if (where == EStrokePoint::kStrokeEnd) return;
            enter = true;
        } else {
            enter = !resumes;
        }
        m_target = target;
        newStroke = true;
    }
    ContextView view;
    if (!LiveView(&view)) {
        // Closed under the stroke: the rest of it goes nowhere.
        if (m_bCursorFollows) m_cursor.Release();
        m_bCursorFollows = false;
        if (where == EStrokePoint::kStrokeEnd) EndStroke();
        return;
    }
    // A source that routes (the pad service) moves the cursor itself.
    if (newStroke)
        m_bCursorFollows = routedTo == 0 && view.policy->MovesSystemCursor(view.record.lcOptions);
    if (m_bCursorFollows) FollowCursor(view, *point, where);
    // A move that changes nothing the context watches makes no packet.
    if (!enter && where == EStrokePoint::kStrokeMove && view.policy->FiltersMoves() &&
        !MakesMovePacket(*point, m_target->m_lastQueued, view.record.lcMoveMask,
                         view.record.lcPktData))
        return;
    if (enter) {
        if (view.policy->QueuesBeforeEnter()) {
            const std::optional<std::uint32_t> queued = Queue(std::move(point));
            PostEnter(view);
            if (queued) PostPacket(view, *queued);
            return;
        }
        PostEnter(view);
    }
    if (const std::optional<std::uint32_t> queued = Queue(std::move(point)))
        PostPacket(view, *queued);
    if (where == EStrokePoint::kStrokeEnd) {
        PostLeave(view);
        EndStroke();
    }
}

void CPointDispatcher::OnPenEvent(EPenEvent event) {
    switch (event) {
        case EPenEvent::kStrokeCut: {
            // The proximity pair is closed; the pen itself is still down, so
            // what follows of the stroke is routed afresh.
            if (!m_target) return;
            ContextView view;
            if (LiveView(&view) && m_bProximityPosted) PostLeave(view);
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
