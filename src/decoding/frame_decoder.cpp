#include "decoding/frame_decoder.h"

#include <cstdio>

#include "core/api_trace.h"
#include "core/line.h"

namespace {
constexpr std::int32_t kShortFrameLength = 6;  // five data bytes and the next header
}  // namespace

std::int32_t DecodeCoordinate(std::int32_t low, BYTE high) {
    std::int32_t v = low + 128 * (high & 0x1F);
    if (v & 0x800) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) | 0xFFFFF800u);
    return -v;
}

CFrameDecoder::CFrameDecoder()
    : m_buffer{},
      m_length(0),
      m_frameValid(0),
      m_lastHeaderValid(0),
      m_sumX(0),
      m_sumY(0),
      m_sumWidth(0),
      m_sumSpeed(0),
      m_histX{},
      m_histY{},
      m_histWidth{},
      m_histSpeed{},
      m_window(0),
      m_count(0),
      m_diagnosticFormat(nullptr),
      m_diagnosticCount(0),
      m_diagnostic{} {
    // Not through the virtual table: the derived part does not exist yet.
    CFrameDecoder::Reset();
    ResetFilter(1);
}

void CFrameDecoder::Reset() { m_length = 0; }

BOOL CFrameDecoder::IsFrameComplete() { return BaseIsFrameComplete(); }

// Runs for every damaged frame: formatted only for the log while it is on.
void CFrameDecoder::Diagnostic(const char* format, std::int32_t iCnt) {
    m_diagnosticFormat = format;
    m_diagnosticCount = iCnt;
    if (TraceOn()) TraceLine(format, static_cast<int>(iCnt));
}

const char* CFrameDecoder::LastDiagnostic() const {
    if (m_diagnosticFormat == nullptr) return "";
    std::snprintf(m_diagnostic, sizeof m_diagnostic, m_diagnosticFormat,
                  static_cast<int>(m_diagnosticCount));
    return m_diagnostic;
}

// A completed frame becomes a sample: decoded (by the protocol's own
// DecodeFrame), then filtered.
CLine* CFrameDecoder::MakeSample(std::int32_t pressureThreshold) {
    CLine* line = new CLine;
    DecodeFrame(line);
    ApplyFilter(line, pressureThreshold);
    return line;
}

void CFrameDecoder::DecodeFrame(CLine* line) {
    if (!line) return;
    if (!m_frameValid) {
        line->m_x = 0;
        line->m_y = 0;
        line->m_width = 0;
        m_length = 0;
        ResetFilter(m_window);
        // The count is taken after the buffer was emptied, so it is always
        // 0: kept so on purpose.
        Diagnostic("************ INVALID FRAME RECEIVED iCnt = %d \n", m_length);
        m_frameValid = m_lastHeaderValid;
        return;
    }
    if (m_length < kShortFrameLength) {
        line->m_x = 0;
        line->m_y = 0;
        line->m_width = 0;
        ResetFilter(m_window);
        Diagnostic("************ INCOMPLETE  iCnt = %d \n", m_length);
        m_frameValid = m_lastHeaderValid;
        m_length = 0;
        return;
    }
    // The header that completed the frame is dropped with the buffer; the
    // data bytes stay in place and are read below.
    m_frameValid = m_lastHeaderValid;
    m_length = 0;
    line->m_x = DecodeCoordinate(m_buffer[0], m_buffer[1]);
    line->m_y = DecodeCoordinate(m_buffer[2], m_buffer[3]);
    line->m_width = m_buffer[4];
}
