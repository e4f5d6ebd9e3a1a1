#include "api/fetch_packet.h"

#include <cstdint>

#include "api/device_info.h"
#include "api/map_to_context.h"
#include "api/standard_tables.h"
#include "core/driver.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
#include "core/protocol_modes.h"

namespace {

DWORD MakeLong(WORD low, WORD high) {
    return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
}

// The change from one value to the next, wrapped to 32 bits as a packet
// field holds it.
LONG Difference(LONG now, LONG before) {
    return static_cast<LONG>(static_cast<std::int64_t>(now) - before);
}

// PK_CHANGED: the items whose values differ from the packet before. The
// first packet has none before it: everything it carries is new.
WTPKT ChangedFields(const PacketBaseline& before, const PacketBaseline& now) {
    if (!before.bAny) return ~WTPKT{PK_CONTEXT | PK_CHANGED};
    WTPKT changed = 0;
    if (now.status != before.status) changed |= PK_STATUS;
    if (now.time != before.time) changed |= PK_TIME;
    if (now.serial != before.serial) changed |= PK_SERIAL_NUMBER;
    if (now.buttons != before.buttons) changed |= PK_BUTTONS;
    if (now.x != before.x) changed |= PK_X;
    if (now.y != before.y) changed |= PK_Y;
    if (now.pressure != before.pressure) changed |= PK_NORMAL_PRESSURE;
    return changed;
}

// The fields lcPktMode asks for in relative form: each the change since the
// packet before. The tip and the pressure count from the pen up; without a
// packet before there is no earlier position, so the first one has not
// moved.
void MakeRelative(WTPKT pktMode, const PacketBaseline& before, const PacketBaseline& now,
                  FullPacket* p) {
    if (pktMode & PK_BUTTONS)
        p->pkButtons =
            now.buttons == before.buttons ? 0 : MakeLong(0, now.buttons ? TBN_DOWN : TBN_UP);
    if (pktMode & PK_X) p->pkX = before.bAny ? Difference(now.x, before.x) : 0;
    if (pktMode & PK_Y) p->pkY = before.bAny ? Difference(now.y, before.y) : 0;
    // A fall of pressure is the negative change, in the field's 32 bits.
    if (pktMode & PK_NORMAL_PRESSURE) p->pkNormalPressure = now.pressure - before.pressure;
}

}  // namespace

CPacketWriter::CPacketWriter(HCTX hCtx, const QueueContext& c, EMode mode, LPVOID out)
    : m_hCtx(hCtx),
      m_ctx(c.record),
      m_queue(*c.pQueue),
      m_context(*c.context),
      m_bTake(mode == EMode::kTake),
      m_bStandard(c.policy->PacketFill() == EPacketFill::kStandard),
      m_pktData(c.record.lcPktData),
      m_pOut(static_cast<BYTE*>(out)) {}

void CPacketWriter::operator()(const CLine& point) {
    m_pOut = WritePacket(Make(point), m_pktData, m_pOut);
    ++m_nWritten;
}

PacketBaseline& CPacketWriter::Previous() {
    m_context.QueueLockHeldByCaller();
    if (m_bTake) return m_context.m_lastPacket;
    if (!m_bPeekCopied) {
        m_peekBaseline = m_context.m_lastPacket;
        m_bPeekCopied = true;
    }
    return m_peekBaseline;
}

// Points were dropped for a full queue: the next packet delivered says so,
// once. A peek shows it on its first packet and leaves it for the get.
bool CPacketWriter::QueueError() {
    if (m_bTake) return m_queue.TakeOverflow();
    return m_nWritten == 0 && m_queue.Overflowed();
}

// Classic: serial 1 on every packet, all buttons while the pen presses, the
// classic mapping, nothing relative and no changes reported.
FullPacket CPacketWriter::Make(const CLine& point) {
    FullPacket p{};
    p.pkContext = m_hCtx;
    p.pkTime = point.m_time;
    p.pkNormalPressure = point.m_width;
    if (m_bStandard) return MakeStandard(point, p);
    const PadGeometry& g = ProtocolModeOf(CurrentSettings().nProtocolMode).geometry;
    const MappedPoint m = MapToContext(m_ctx, point.m_x, point.m_y, g.nXLines, g.nYLines);
    p.pkSerialNumber = 1;
    p.pkButtons = point.m_width ? 0xFFFFFFFFu : 0u;
    p.pkX = m.pkX;
    p.pkY = m.pkY;
    return p;
}

// Standard: the point's serial; the pen is cursor 1, its tip button 0 (bit
// 0); the point that ends a stroke says the pen left, and the first packet
// after dropped points says so. PK_CHANGED and the relative fields compare
// with the packet handed out before.
FullPacket CPacketWriter::MakeStandard(const CLine& point, FullPacket p) {
    const PadGeometry& g = ProtocolModeOf(CurrentSettings().nProtocolMode).geometry;
    const MappedPoint m = MapToOutputRect(m_ctx, point.m_x, point.m_y, g.nXLines, g.nYLines);
    const bool tipDown = point.m_width != 0;
    PacketBaseline now;
    now.bAny = true;
    now.status = (tipDown ? 0u : TPS_PROXIMITY) | (QueueError() ? TPS_QUEUE_ERR : 0u);
    now.time = point.m_time;
    now.serial = point.m_serial;
    now.buttons = tipDown ? 1 : 0;
    now.x = m.pkX;
    now.y = m.pkY;
    now.pressure = point.m_width;

    p.pkStatus = now.status;
    p.pkSerialNumber = now.serial;
    p.pkCursor = kPenCursor;
    p.pkButtons = now.buttons;
    p.pkX = now.x;
    p.pkY = now.y;
    PacketBaseline& before = Previous();
    p.pkChanged = ChangedFields(before, now) & m_pktData;
    MakeRelative(m_ctx.lcPktMode, before, now, &p);
    before = now;
    return p;
}
