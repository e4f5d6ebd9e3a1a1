#include "core/point_dispatcher.h"

#include "core/context_messages.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
#include "platform/platform.h"

namespace {

// The classic WT_PACKET's wParam: a constant, not a packet serial number.
constexpr WPARAM kPacketWParam = 1;

WPARAM AsWParam(HCTX handle) { return reinterpret_cast<WPARAM>(handle); }
LPARAM AsLParam(HCTX handle) { return reinterpret_cast<LPARAM>(handle); }

}  // namespace

void CPointDispatcher::Post(const ContextView& view, UINT offset, WPARAM wParam, LPARAM lParam) {
    platform::PostToWindow(view.owner,
                           view.policy->ReaderMessage(view.record.lcMsgBase, offset), wParam,
                           lParam);
}

void CPointDispatcher::PostPacket(const ContextView& view) {
    if (view.policy->PacketMessages(view.record.lcOptions))
        Post(view, kOffsetPacket, kPacketWParam, AsLParam(view.handle));
}

void CPointDispatcher::PostEnter(const ContextView& view) {
    Post(view, kOffsetProximity, AsWParam(view.handle), kProximityEnter);
    m_bProximityPosted = true;
    // A context that asks for cursor messages hears once, as the pen first
    // enters it, that the pen is the cursor now.
    if (!m_target->m_bCursorAnnounced &&
        view.policy->CursorChangeMessage(view.record.lcOptions)) {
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
    return m_contexts.View(m_target, view) && view->open;
}

bool CPointDispatcher::Queue(std::unique_ptr<CLine> point, const ContextView& view) {
    // The queue owns the point from here on.
    return QueueAppend(point.release(), view.policy->QueueBound() != 0);
}

void CPointDispatcher::EndStroke() {
    m_target.reset();
    m_bProximityPosted = false;
}

void CPointDispatcher::OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) {
    bool enter = false;
    if (!m_target) {
        // A stroke that began while the reading was stopped (the pen was
        // down across it) is routed from the point it resumes at.
        ContextRef target = m_contexts.StrokeTarget();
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
    }
    ContextView view;
    if (!LiveView(&view)) {
        // Closed under the stroke: the rest of it goes nowhere.
        if (where == EStrokePoint::kStrokeEnd) EndStroke();
        return;
    }
    if (enter) {
        if (view.policy->QueuesBeforeEnter()) {
            const bool queued = Queue(std::move(point), view);
            PostEnter(view);
            if (queued) PostPacket(view);
            return;
        }
        PostEnter(view);
    }
    if (Queue(std::move(point), view)) PostPacket(view);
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
