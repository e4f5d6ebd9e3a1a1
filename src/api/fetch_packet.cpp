#include "api/fetch_packet.h"

#include "api/map_to_context.h"
#include "core/line_list.h"

BOOL FetchPacket(HCTX hCtx, const LOGCONTEXTA& ctx, FullPacket* pkt) {
    // Reading the head, deleting it and unlinking its node form one step
    // against the worker's appends and other removals and flushes.
    const bool taken = QueueConsumeHead([&](const CLine& point) {
        const MappedPoint m = MapToContext(ctx, point.m_x, point.m_y);
        FullPacket p{};
        p.pkContext = hCtx;
        p.pkTime = point.m_time;
        p.pkSerialNumber = 1;
        p.pkButtons = point.m_width ? 0xFFFFFFFFu : 0u;
        p.pkX = m.pkX;
        p.pkY = m.pkY;
        p.pkNormalPressure = point.m_width;
        *pkt = p;
    });
    return taken ? 1 : 0;
}
