/*
 * Builds, copies, archives and traces pen samples. The runtime class record ties the class name
 * and schema to CreateLine, which makes an empty point for Serialize to fill. Serialize keeps two
 * layouts, picked by the archive's schema, and within each the fields must be written and read in
 * the same order. Time and serial stay outside both the archive and the assignment, so a loaded or
 * assigned point keeps the values it already had.
 */
#include "core/line.h"

#include <cstdio>

#include "core/api_trace.h"
#include "framework/archive.h"

namespace {
CObject* CreateLine() { return new CLine; }
}  // namespace

const CRuntimeClass CLine::classCLine = {"CLine", VERSIONABLE_SCHEMA | kSchema, &CreateLine,
                                         &CObject::classCObject};
static const AFX_CLASSINIT s_initCLine(&CLine::classCLine);

// Every field starts at 0, m_time and m_serial included; the worker stamps
// the time of a point before it queues it, the queue gives the serial.
CLine::CLine() : CLine(0, 0, 0) {}

CLine::CLine(std::int32_t x, std::int32_t y, std::uint16_t width)
    : m_x(x),
      m_y(y),
      m_x2(0),
      m_y2(0),
      m_width(width),
      m_width2(0),
      m_speed(0),
      m_aux1(0),
      m_aux2(0),
      m_time(0),
      m_serial(0) {}

CLine& CLine::operator=(const CLine& src) {
    m_x = src.m_x;
    m_y = src.m_y;
    m_width = src.m_width;
    m_speed = src.m_speed;
    m_aux1 = src.m_aux1;
    m_aux2 = src.m_aux2;
    // The source's own second copies are not carried over: a source with m_x 5 and m_x2 3 leaves 5
    // in both fields here.
    m_x2 = src.m_x;
    m_y2 = src.m_y;
    m_width2 = src.m_width;
    return *this;
}

const CRuntimeClass* CLine::GetRuntimeClass() const { return &classCLine; }

void CLine::Serialize(CArchive& ar) {
    // The schema is asked for before the direction, as the old layout
    // applies to loading and storing alike.
    const std::uint32_t schema = ar.GetObjectSchema();
    // Schema 1 holds 12 bytes: two 32-bit coordinates, then 16-bit pressure and speed. Every other
    // schema value takes the 30-byte layout further down.
    if (schema == 1) {
        if (ar.IsStoring()) {
            ar.WriteU32(static_cast<std::uint32_t>(m_x));
            ar.WriteU32(static_cast<std::uint32_t>(m_y));
            ar.WriteU16(m_width);
            ar.WriteU16(m_speed);
        } else {
            m_x = static_cast<std::int32_t>(ar.ReadU32());
            m_y = static_cast<std::int32_t>(ar.ReadU32());
            m_width = ar.ReadU16();
            m_speed = ar.ReadU16();
            // This layout stores no second copies or auxiliary values, so they are set here and an
            // object that is loaded again keeps nothing from before.
            m_x2 = m_x;
            m_y2 = m_y;
            m_width2 = m_width;
            m_aux1 = 0;
            m_aux2 = 0;
            // m_time is not loaded, so the trace shows the time the object already held, 0 for a
            // newly made one.
            TracePoint();
        }
        return;
    }
    if (ar.IsStoring()) {
        ar.WriteU32(static_cast<std::uint32_t>(m_x));
        ar.WriteU32(static_cast<std::uint32_t>(m_y));
        ar.WriteU16(m_width);
        ar.WriteU16(m_speed);
        ar.WriteU32(static_cast<std::uint32_t>(m_aux1));
        ar.WriteU32(static_cast<std::uint32_t>(m_aux2));
        ar.WriteU32(static_cast<std::uint32_t>(m_x2));
        ar.WriteU32(static_cast<std::uint32_t>(m_y2));
        ar.WriteU16(m_width2);
    } else {
        m_x = static_cast<std::int32_t>(ar.ReadU32());
        m_y = static_cast<std::int32_t>(ar.ReadU32());
        m_width = ar.ReadU16();
        m_speed = ar.ReadU16();
        m_aux1 = static_cast<std::int32_t>(ar.ReadU32());
        m_aux2 = static_cast<std::int32_t>(ar.ReadU32());
        m_x2 = static_cast<std::int32_t>(ar.ReadU32());
        m_y2 = static_cast<std::int32_t>(ar.ReadU32());
        m_width2 = ar.ReadU16();
    }
}

namespace {
// Five digits is a minimum, not a limit: 42 prints as 00042, 123456 in full.
constexpr const char kTraceFormat[] = "\tX=%05d\t|\tY=%05d \t|\tWidth=%05d\t|\tTime=%05d\t|\n";
}

void CLine::FormatTrace(char* out, std::size_t size) const {
    std::snprintf(out, size, kTraceFormat, static_cast<int>(m_x), static_cast<int>(m_y),
                  static_cast<int>(m_width), static_cast<int>(m_time));
}

// Runs for every queued point: formatted only for the log while it is on.
void CLine::TracePoint() const {
    if (TraceOn())
        TraceLine(kTraceFormat, static_cast<int>(m_x), static_cast<int>(m_y),
                  static_cast<int>(m_width), static_cast<int>(m_time));
}
