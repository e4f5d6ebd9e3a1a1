// CStatusLine: the capture's live status on standard error, redrawn in
// place: elapsed time, packets in the last second, pen up or down, strokes.
#pragma once

#include <chrono>
#include <cstdio>
#include <deque>

#include "common/stroke_recorder.h"

using CaptureClock = std::chrono::steady_clock;

inline double SecondsSince(CaptureClock::time_point start, CaptureClock::time_point now) {
    return std::chrono::duration<double>(now - start).count();
}

class CStatusLine {
public:
    explicit CStatusLine(bool enabled) : m_enabled(enabled) {}

    void NotePacket(CaptureClock::time_point now) {
        if (!m_enabled) return;
        m_recent.push_back(now);
        Forget(now);
    }

    void Show(CaptureClock::time_point start, CaptureClock::time_point now,
              const CStrokeRecorder& rec) {
        if (!m_enabled) return;
        Forget(now);
        std::fprintf(stderr, "\r%6.1f s  %4zu packets/s  pen %-4s  strokes %zu  packets %zu ",
                     SecondsSince(start, now), m_recent.size(), rec.PenDown() ? "down" : "up",
                     rec.FinishedStrokes(), rec.Packets().size());
        std::fflush(stderr);
        m_shown = true;
    }
    // Ends the line so that what follows starts on a line of its own.
    void Finish() {
        if (m_shown) std::fputc('\n', stderr);
        m_shown = false;
    }

private:
    // Only the last second counts towards the rate.
    void Forget(CaptureClock::time_point now) {
        while (!m_recent.empty() && now - m_recent.front() > std::chrono::seconds(1)) {
            m_recent.pop_front();
        }
    }

    bool m_enabled;
    bool m_shown = false;
    std::deque<CaptureClock::time_point> m_recent;
};
