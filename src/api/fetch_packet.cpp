#include "api/fetch_packet.h"

#include <atomic>
#include <utility>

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

}  // namespace

CPacketWriter::CPacketWriter(HCTX hCtx, const QueueContext& c, EMode mode, LPVOID out)
    : m_hCtx(hCtx),
      m_ctx(c.record),
      m_queue(*c.pQueue),
      m_context(*c.context),
      m_bTake(mode == EMode::kTake),
      m_bStandard(c.policy->PacketFill() == EPacketFill::kStandard),
      m_pktData(c.record.lcPktData),
      m_pOut(static_cast<BYTE*>(out)),
      m_bTipWasDown(c.context->m_bTipWasDown.load()) {}

void CPacketWriter::operator()(const CLine& point) {
    m_pOut = WritePacket(Make(point), m_pktData, m_pOut);
    ++m_nWritten;
}

bool CPacketWriter::TipWasDown(bool tipDown) {
    return m_bTake ? m_context.m_bTipWasDown.exchange(tipDown)
                   : std::exchange(m_bTipWasDown, tipDown);
}

// Points were dropped for a full queue: the next packet delivered says so,
// once. A peek shows it on its first packet and leaves it for the get.
bool CPacketWriter::QueueError() {
    if (m_bTake) return m_queue.TakeOverflow();
    return m_nWritten == 0 && m_queue.Overflowed();
}

// Classic: serial 1 on every packet, all buttons while the pen presses, the
// classic mapping. Standard: the point's serial; the pen is cursor 1, its
// tip button 0 (bit 0, or the change in relative mode); the point that ends
// a stroke says the pen left, and the first packet after dropped points
// says so.
FullPacket CPacketWriter::Make(const CLine& point) {
    FullPacket p{};
    p.pkContext = m_hCtx;
    p.pkTime = point.m_time;
    p.pkNormalPressure = point.m_width;
    const PadGeometry& g = ProtocolModeOf(CurrentSettings().nProtocolMode).geometry;
    if (!m_bStandard) {
        const MappedPoint m = MapToContext(m_ctx, point.m_x, point.m_y, g.nXLines, g.nYLines);
        p.pkSerialNumber = 1;
        p.pkButtons = point.m_width ? 0xFFFFFFFFu : 0u;
        p.pkX = m.pkX;
        p.pkY = m.pkY;
        return p;
    }
    const MappedPoint m = MapToOutputRect(m_ctx, point.m_x, point.m_y, g.nXLines, g.nYLines);
    p.pkSerialNumber = point.m_serial;
    p.pkX = m.pkX;
    p.pkY = m.pkY;
    p.pkCursor = kPenCursor;
    const bool tipDown = point.m_width != 0;
    const bool wasDown = TipWasDown(tipDown);
    if (m_ctx.lcPktMode & PK_BUTTONS)
        p.pkButtons = tipDown == wasDown ? 0 : MakeLong(0, tipDown ? TBN_DOWN : TBN_UP);
    else
        p.pkButtons = tipDown ? 1 : 0;
    if (!tipDown) p.pkStatus |= TPS_PROXIMITY;
    if (QueueError()) p.pkStatus |= TPS_QUEUE_ERR;
    return p;
}
