// CLine: one pen sample, the record that travels from the decoders through
// the queue to the packet entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/object.h"

class CLine : public CObject {
public:
    CLine();  // every archived field 0; m_time left unset
    CLine(std::int32_t x, std::int32_t y, std::uint16_t width);
    CLine(const CLine&) = delete;
    // Copies the point and makes the second copies from the source's first
    // ones; m_time of the destination stays.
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

    std::int32_t m_x;
    std::int32_t m_y;
    std::int32_t m_x2;
    std::int32_t m_y2;
    std::uint16_t m_width;
    std::uint16_t m_width2;
    std::uint16_t m_speed;
    std::int32_t m_aux1;
    std::int32_t m_aux2;
    std::uint32_t m_time;
};
