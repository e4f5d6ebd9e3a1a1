#include "api/fetch_packet.h"

#include <atomic>

#include "api/device_info.h"
#include "api/map_to_context.h"
#include "api/standard_tables.h"
#include "core/driver.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
#include "core/protocol_modes.h"

namespace {

DWORD MakeLong(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }

// The standard packet: the pen is cursor 1, its tip button 0 (bit 0, or the
// change in relative mode), the point that ends a stroke says the pen left,
// and the first packet after dropped points says so.
void MakeStandard(const LOGCONTEXTA& ctx, CContext& context, const CLine& point,
                  FullPacket* p) {
    const PadGeometry& g = ProtocolModeOf(CurrentSettings().nProtocolMode).geometry;
    const MappedPoint m = MapToOutputRect(ctx, point.m_x, point.m_y, g.nXLines, g.nYLines);
    p->pkX = m.pkX;
    p->pkY = m.pkY;
    p->pkCursor = kPenCursor;
    const bool tipDown = point.m_width != 0;
    const bool wasDown = context.m_bTipWasDown.exchange(tipDown);
    if (ctx.lcPktMode & PK_BUTTONS)
        p->pkButtons = tipDown == wasDown ? 0 : MakeLong(0, tipDown ? TBN_DOWN : TBN_UP);
    else
        p->pkButtons = tipDown ? 1 : 0;
    if (!tipDown) p->pkStatus |= TPS_PROXIMITY;
}

}  // namespace

BOOL FetchPacket(HCTX hCtx, const ContextView& view, CContext& context, FullPacket* pkt) {
    const bool standard = view.policy->PacketFill() == EPacketFill::kStandard;
    const LOGCONTEXTA& ctx = view.record;
    // Reading the head, deleting it and unlinking its node form one step
    // against the worker's appends and other removals and flushes.
    const bool taken = QueueConsumeHead([&](const CLine& point) {
        FullPacket p{};
        p.pkContext = hCtx;
        p.pkTime = point.m_time;
        p.pkSerialNumber = 1;
        p.pkNormalPressure = point.m_width;
        if (standard) {
            MakeStandard(ctx, context, point, &p);
        } else {
            const MappedPoint m = MapToContext(ctx, point.m_x, point.m_y);
            p.pkButtons = point.m_width ? 0xFFFFFFFFu : 0u;
            p.pkX = m.pkX;
            p.pkY = m.pkY;
        }
        *pkt = p;
    });
    if (taken && standard && TakeQueueOverflow()) pkt->pkStatus |= TPS_QUEUE_ERR;
    return taken ? 1 : 0;
}
