// Queued points as packets: each point handed to a writer becomes the full
// packet of one context and goes into the caller's buffer in that context's
// layout.
#pragma once

#include "api/packet_layout.h"
#include "core/context_lookup.h"
#include "core/line.h"

class CPacketWriter {
public:
    // How the points leave the queue: taken off it (the last packet handed
    // out and the overflow flag move on with them) or only looked at (both
    // stay).
    enum class EMode { kTake, kPeek };

    // The packets of the context c found (its record, policy, queue and last
    // packet; c.context is not null); out: the caller's buffer, room for every
    // packet handed over.
    CPacketWriter(HCTX hCtx, const QueueContext& c, EMode mode, LPVOID out);

    // Runs under the queue's lock: it takes no lock and posts nothing.
    void operator()(const CLine& point);
    int Written() const { return m_nWritten; }

private:
    FullPacket Make(const CLine& point);
    FullPacket MakeStandard(const CLine& point, FullPacket p);
    // The packet the next one is compared with: the context's own when
    // taking; when peeking, a copy of it made at the first packet (every
    // call of the writer runs under the queue's lock).
    PacketBaseline& Previous();
    bool QueueError();

    const HCTX m_hCtx;
    const LOGCONTEXTA& m_ctx;
    CPacketQueue& m_queue;
    CContext& m_context;
    const bool m_bTake;
    const bool m_bStandard;
    const WTPKT m_pktData;
    BYTE* m_pOut;
    int m_nWritten = 0;
    PacketBaseline m_peekBaseline;  // a peek's own copy
    bool m_bPeekCopied = false;
};
