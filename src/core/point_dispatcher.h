// CPointDispatcher: the sink of the point source. Each stroke goes whole to
// one context (chosen at its first point); its points are queued there and
// announced to the context's owner as the context's policy says (packet,
// proximity, cursor-change and information-change messages). Runs on the
// source's thread only.
#pragma once

#include <memory>

#include "core/context_table.h"
#include "core/point_source.h"

class CPointDispatcher final : public IPointSink {
public:
    explicit CPointDispatcher(CContextTable& contexts) : m_contexts(contexts) {}

    void OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) override;
    void OnPenEvent(EPenEvent event) override;

private:
    // Queues the point in the target; false when a full queue dropped it.
    bool Queue(std::unique_ptr<CLine> point, const ContextView& view);
    void Post(const ContextView& view, UINT offset, WPARAM wParam, LPARAM lParam);
    void PostPacket(const ContextView& view);
    void PostEnter(const ContextView& view);
    void PostLeave(const ContextView& view);
    void EndStroke();
    // The view of the stroke's context as it stands: a one-at-a-time
    // context is followed to the one that superseded it. false when there
    // is no open context to deliver to.
    bool LiveView(ContextView* view);

    CContextTable& m_contexts;
    ContextRef m_target;  // the context of the stroke under way
    // An enter was posted for the stroke and its leave not yet.
    bool m_bProximityPosted = false;
};
