// CStrokeRecorder: keeps every packet of a capture and cuts them into
// strokes. A stroke ends at a packet without pressure (the pen-up point the
// driver adds when the pen lifts) or when the pen leaves the context.
#pragma once

#include <cstddef>
#include <vector>

#include "common/capture_packet.h"

class CStrokeRecorder {
public:
    using Stroke = std::vector<CapturePacket>;

    void AddPacket(const CapturePacket& packet);
    // WT_PROXIMITY: the low word of lParam is non-zero when the cursor
    // enters the context, zero when it leaves.
    void OnProximity(LPARAM lParam);
    // Ends the stroke in progress where it stands: the reading stopped under
    // it (the context closed while the pen was down), so that what comes
    // after is a stroke of its own.
    void EndStroke();

    const std::vector<CapturePacket>& Packets() const { return m_packets; }
    // Finished strokes, then the one in progress if it has points.
    std::vector<Stroke> Strokes() const;
    std::size_t FinishedStrokes() const { return m_strokes.size(); }
    bool PenDown() const { return !m_current.empty(); }
    UINT MaxPressure() const { return m_maxPressure; }

private:
    std::vector<CapturePacket> m_packets;
    std::vector<Stroke> m_strokes;
    Stroke m_current;
    UINT m_maxPressure = 0;
};
