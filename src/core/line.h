// CLine: one pen sample, the record that travels from the decoders through
// the queue to the packet entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/object.h"

class CLine : public CObject {
public:
    CLine();  // every field 0
    CLine(std::int32_t x, std::int32_t y, std::uint16_t width);
    CLine(const CLine&) = delete;
    // Copies the point and makes the second copies from the source's first
    // ones; m_time and m_serial of the destination stay.
    CLine& operator=(const CLine& src);

    const CRuntimeClass* GetRuntimeClass() const override;
    ~CLine() override = default;
    void Serialize(CArchive& ar) override;
    void AssertValid() const override {}
    void Dump() const override {}

    // Formats the point's diagnostic line and drops it.
    void TracePoint() const;
    // The text TracePoint formats (for tests).
    void FormatTrace(char* out, std::size_t size) const;

    static const CRuntimeClass classCLine;
    static constexpr std::uint32_t kSchema = 2;

    std::int32_t m_x;  // position in device units, as decoded and averaged
    std::int32_t m_y;
    // Second copies of the position and pressure, made by assignment and
    // kept by the archive; the driver reads only the first ones.
    std::int32_t m_x2;
    std::int32_t m_y2;
    std::uint16_t m_width;   // the pen's pressure (0: the pen is up)
    std::uint16_t m_width2;  // second copy, as m_x2
    std::uint16_t m_speed;   // distance moved over three samples, averaged
    std::int32_t m_aux1;     // long frames: the frame number
    std::int32_t m_aux2;     // long frames: the auxiliary byte
    std::uint32_t m_time;    // time stamp in milliseconds, set when queued
    // The queue's serial number for the point, given as it is appended;
    // neither archived nor copied.
    std::uint32_t m_serial;
};
