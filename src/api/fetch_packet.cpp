#include "api/fetch_packet.h"

#include "api/map_to_context.h"
#include "core/line_list.h"

BOOL FetchPacket(HCTX hCtx, const LOGCONTEXTA& ctx, FullPacket* pkt) {
    // Reading the head, deleting it and unlinking its node form one step
    // against the worker's appends and other removals and flushes.
    platform::LockGuard g(QueueLock());
    CLineList& queue = PacketQueue();
    if (queue.IsEmpty()) return 0;
    CLine* point = static_cast<CLine*>(queue.GetHead());
    const MappedPoint m = MapToContext(ctx, point->m_x, point->m_y);
    FullPacket p{};
    p.pkContext = hCtx;
    p.pkTime = point->m_time;
    p.pkSerialNumber = 1;
    p.pkButtons = point->m_width ? 0xFFFFFFFFu : 0u;
    p.pkX = m.pkX;
    p.pkY = m.pkY;
    p.pkNormalPressure = point->m_width;
    *pkt = p;
    delete point;
    queue.RemoveHead();
    return 1;
}
