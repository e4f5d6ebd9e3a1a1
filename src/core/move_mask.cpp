#include "core/move_mask.h"

MoveBaseline MoveBaselineOf(const CLine& point) {
    return {true, point.m_x, point.m_y, point.m_width};
}

bool MakesMovePacket(const CLine& point, const MoveBaseline& last, WTPKT moveMask, WTPKT pktData) {
    if (!last.bAny) return true;
    // Items that are not in the packet make no moves.
    const WTPKT mask = moveMask & pktData;
    return ((mask & PK_X) && point.m_x != last.x) || ((mask & PK_Y) && point.m_y != last.y) ||
           ((mask & PK_NORMAL_PRESSURE) && point.m_width != last.width);
}
