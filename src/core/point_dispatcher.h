// CPointDispatcher: the sink of the point source. Each stroke goes whole to
// one context (chosen at its first point); its points are queued there and
// announced to the context's owner as the context's policy says (packet,
// proximity and cursor-change messages: the context's CStrokeDelivery), and
// the pad's comings and goings too. Runs on the source's thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/context_table.h"
#include "core/driver_state.h"
#include "core/point_source.h"
#include "core/stroke_delivery.h"
#include "core/system_cursor.h"

class CPointDispatcher final : public IPointSink {
public:
    CPointDispatcher(CContextTable& contexts, const DriverState& settings)
        : m_contexts(contexts), m_settings(settings) {}

    void OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) override;
    void OnPenEvent(EPenEvent event) override;
    void OnRoutedTo(std::uint64_t context) override { m_routedTo = context; }
    void OnStrokeUnderWay(std::uint64_t context, bool entered) override;

    // Points a second that reached a context, over the last whole second
    // (0 once none came for two seconds). From any thread.
    std::uint32_t PacketRate() const;

private:
    class CWindowTarget;

    void Post(const ContextView& view, UINT offset, WPARAM wParam, LPARAM lParam);
    void EndStroke();
    // The system cursor follows the point (a system context's stroke).
    void FollowCursor(const ContextView& view, const CLine& point, EStrokePoint where);
    // The view of the stroke's context as it stands: a one-at-a-time
    // context is followed to the one that superseded it, which carries the
    // stroke on. false when there is no open context to deliver to.
    bool LiveView(ContextView* view);

    void CountDelivered();
    // The context a stroke beginning at the point goes to: the one the
    // source routed it to while that is open and enabled, else the topmost
    // enabled one whose input area holds the point.
    ContextRef ChooseTarget(const CLine& point, std::uint64_t routedTo) const;

    CContextTable& m_contexts;
    const DriverState& m_settings;
    ContextRef m_target;           // the context of the stroke under way
    std::uint64_t m_routedTo = 0;  // for the next point only; 0: none
    // The stroke's context moves the system cursor, and no pad service
    // does it (the service moves it for the strokes it routes).
    bool m_bCursorFollows = false;
    CSystemCursor m_cursor;
    // The rate: points counted since the second began, and the last rate.
    std::uint32_t m_nCounted = 0;
    std::atomic<std::uint32_t> m_nSecondStartMs{0};
    std::atomic<std::uint32_t> m_nRate{0};
};
