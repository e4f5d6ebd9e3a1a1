/*
 * Collects points with pressure in m_current, which EndStroke moves to m_strokes. Every packet
 * also stays in m_packets, including those without pressure, which belong to no stroke.
 */
#include "common/stroke_recorder.h"

void CStrokeRecorder::AddPacket(const CapturePacket& packet) {
    m_packets.push_back(packet);
    if (packet.pkNormalPressure == 0) {
        EndStroke();
        return;
    }
    if (packet.pkNormalPressure > m_maxPressure) {
        m_maxPressure = packet.pkNormalPressure;
    }
    m_current.push_back(packet);
}

void CStrokeRecorder::OnProximity(LPARAM lParam) {
    if ((static_cast<DWORD>(lParam) & 0xFFFF) == 0) {
        EndStroke();
    }
}

void CStrokeRecorder::EndStroke() {
    // A pen-up packet followed by a proximity exit ends the stroke once and adds no empty one.
    if (!m_current.empty()) {
        m_strokes.push_back(std::move(m_current));
        m_current.clear();
    }
}

std::vector<CStrokeRecorder::Stroke> CStrokeRecorder::Strokes() const {
    std::vector<Stroke> all = m_strokes;
    if (!m_current.empty()) {
        all.push_back(m_current);
    }
    return all;
}
