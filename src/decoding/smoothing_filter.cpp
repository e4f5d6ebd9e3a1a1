// The smoothing filter of CFrameDecoder: moving averages over the accepted
// raw samples, the pressure gate and the speed gate.
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/line.h"
#include "decoding/frame_decoder.h"

void CFrameDecoder::ResetFilter(std::int32_t n) {
    m_sumX = m_sumY = m_sumWidth = m_sumSpeed = 0;
    m_count = 0;
    // A negative length would index the histories below 0: treat it as 0.
    m_window = n < 0 ? 0 : (n > kMaxWindow ? kMaxWindow : n);
    for (int i = 0; i <= kMaxWindow; ++i) {
        m_histX[i] = m_histY[i] = m_histWidth[i] = m_histSpeed[i] = 0;
    }
}

std::int32_t CFrameDecoder::Distance(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                     std::int32_t y2) {
    // 32-bit differences, wrapping as the pad's arithmetic does, then the root
    // in double precision truncated toward zero.
    const auto dx =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(x2) - static_cast<std::uint32_t>(x1));
    const auto dy =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(y2) - static_cast<std::uint32_t>(y1));
    const double fx = dx;
    const double fy = dy;
    const double d = std::sqrt(fx * fx + fy * fy);
    // Only differences far outside the pad's range get here; a conversion
    // past the 32-bit range would be undefined.
    if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(d);
}

void CFrameDecoder::ApplyFilter(CLine* line, std::int32_t pressureThreshold) {
    if (!line) return;
    const int n = m_window;
    if (m_count < n) ++m_count;

    const std::int32_t w = line->m_width;
    if (w < pressureThreshold) {
        line->m_width = 0;
        ResetFilter(n);
        return;
    }

    m_sumX += line->m_x - m_histX[0];
    m_sumY += line->m_y - m_histY[0];
    m_sumWidth += w - m_histWidth[0];
    m_histX[n] = line->m_x;
    m_histY[n] = line->m_y;
    m_histWidth[n] = w;

    if (m_count != 0) {
        line->m_x = m_sumX / m_count;
        line->m_y = m_sumY / m_count;
        line->m_width = static_cast<std::uint16_t>(m_sumWidth / m_count);
    } else {
        line->m_x = 0;
        line->m_y = 0;
        line->m_width = 0;
    }

    // m_count > 1 implies n >= 2, and m_count >= 4 implies n >= 4, so the
    // indices below never leave 0..n.
    if (m_count > 1 && m_histWidth[n] != 0 && m_histWidth[n - 1] != 0) {
        const std::int32_t d = Distance(m_histX[n], m_histY[n], m_histX[n - 1], m_histY[n - 1]);
        line->m_speed = static_cast<std::uint16_t>(d);
        if (line->m_speed > kSpeedLimit) {
            line->m_width = 0;
            ResetFilter(n);
            return;
        }
    }

    if (m_count >= 4 && m_histWidth[n] != 0 && m_histWidth[n - 3] != 0) {
        line->m_speed = static_cast<std::uint16_t>(
            Distance(m_histX[n], m_histY[n], m_histX[n - 3], m_histY[n - 3]));
        m_histSpeed[n] = line->m_speed;
        m_sumSpeed += line->m_speed - m_histSpeed[0];
        line->m_speed = static_cast<std::uint16_t>(m_sumSpeed / m_count);
    } else {
        m_sumSpeed = 0;
        line->m_speed = 0;
    }

    for (int i = 0; i < n; ++i) {
        m_histX[i] = m_histX[i + 1];
        m_histY[i] = m_histY[i + 1];
        m_histWidth[i] = m_histWidth[i + 1];
        m_histSpeed[i] = m_histSpeed[i + 1];
    }
}
