// CFrameDecoder: the receive buffer, the frame-boundary rule and the short
// 6-byte frames of the pad, plus the smoothing filter that turns every
// decoded frame into a sample. The acquisition worker decodes with it, and so
// do the tools, the fuzzers and the benchmarks.
#pragma once

#include <cstdint>

#include "wintab/wintab.h"

class CLine;

class CFrameDecoder {
public:
    static constexpr int kBufferSize = 1000;
    static constexpr int kMaxWindow = 100;
    static constexpr int kSpeedLimit = 250;  // device units per frame

    CFrameDecoder();
    virtual ~CFrameDecoder() = default;
    CFrameDecoder(const CFrameDecoder&) = delete;
    CFrameDecoder& operator=(const CFrameDecoder&) = delete;

    // Stores one received byte; true when it completes a frame. The caller
    // must then have the frame decoded (MakeSample, or LearnKey) before it
    // pushes the next byte.
    BOOL PushByte(BYTE b) {
        if (m_length >= kBufferSize) m_length = 0;
        m_buffer[m_length++] = b;
        return IsFrameComplete();
    }

    virtual void Reset();
    virtual BOOL IsFrameComplete();
    virtual void DecodeFrame(CLine* line);

    // Decodes the buffered frame into a new CLine and filters it. The caller
    // owns the result.
    CLine* MakeSample(std::int32_t pressureThreshold);
    void ApplyFilter(CLine* line, std::int32_t pressureThreshold);
    void ResetFilter(std::int32_t n);
    static std::int32_t Distance(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                 std::int32_t y2);

    // Read-only views for tests and tools.
    std::int32_t Length() const { return m_length; }
    const BYTE* Buffer() const { return m_buffer; }
    std::uint32_t FrameValid() const { return m_frameValid; }
    std::uint32_t LastHeaderValid() const { return m_lastHeaderValid; }
    std::int32_t Window() const { return m_window; }
    std::int32_t Count() const { return m_count; }
    // The text of the latest diagnostic line ("" when none was made). The
    // line goes to the diagnostic log while it is on; otherwise only its
    // format and count are kept, and the text is made here, when asked.
    const char* LastDiagnostic() const;

protected:
    // The base completion rule, called without the virtual table. Inline:
    // it runs for every received byte.
    BOOL BaseIsFrameComplete() {
        if (m_length <= 0) return 0;
        const BYTE b = m_buffer[m_length - 1];
        if ((b & 0xC0) == 0xC0) {  // header
            m_lastHeaderValid = b & 0x04;
            return 1;
        }
        if (b & 0x80) {  // resync
            m_length = 0;
            m_lastHeaderValid = 0;
        }
        return 0;
    }
    void Diagnostic(const char* format, std::int32_t iCnt);

    BYTE m_buffer[kBufferSize];
    std::int32_t m_length;
    std::uint32_t m_frameValid;
    std::uint32_t m_lastHeaderValid;

    std::int32_t m_sumX;
    std::int32_t m_sumY;
    std::int32_t m_sumWidth;
    std::int32_t m_sumSpeed;
    std::int32_t m_histX[kMaxWindow + 1];
    std::int32_t m_histY[kMaxWindow + 1];
    std::int32_t m_histWidth[kMaxWindow + 1];
    std::int32_t m_histSpeed[kMaxWindow + 1];
    std::int32_t m_window;
    std::int32_t m_count;

    const char* m_diagnosticFormat;  // null: none yet
    std::int32_t m_diagnosticCount;
    mutable char m_diagnostic[64];
};

// Decodes a 12-bit two's complement coordinate from its low 7 bits and its
// high 5 bits, negated as the pad's axes require.
std::int32_t DecodeCoordinate(std::int32_t low, BYTE high);
