// What a profile decides, asked by every call site: one object for the
// classic behaviour (every answer as applications written for this driver
// rely on it) and one for the standard one (Wintab 1.4 as widely used
// applications expect it). A context keeps the policy it was opened under until it is closed;
// calls that name no context ask the driver's policy for new contexts.
#pragma once

#include "wintab/wintab.h"

// How a queued point becomes a packet.
enum class EPacketFill {
    kClassic,   // the point's own values, mapped with the literal formula
    kStandard,  // a real cursor and buttons, mapped into the output rectangle
};

// Which table answers WTInfo.
enum class EInfoTable { kClassic, kStandard };

class CProfilePolicy {
public:
    virtual ~CProfilePolicy() = default;

    // "classic" or "standard", for diagnostics and tests.
    virtual const char* Name() const = 0;

    // ---- contexts
    // Several contexts may be open at once; otherwise a new open supersedes
    // the open one.
    virtual bool SeveralContexts() const = 0;
    // A handle that names no open context is refused (FALSE/0, nothing
    // sent); otherwise the calls act on the one open context whatever the
    // handle.
    virtual bool RefusesUnknownHandles() const = 0;
    // WTEnable and WTOpen move the port (stop, then run when enabled);
    // otherwise they change delivery only and the port lingers.
    virtual bool EnableMovesThePort() const = 0;
    // WTOpen sends WT_CTXOPEN for every context; otherwise only when the
    // open starts the reader.
    virtual bool OpenMessagePerContext() const = 0;
    // WTGet/WTSet read and change the record, WTEnable and WTSet send
    // WT_CTXUPDATE; otherwise they answer TRUE and touch nothing.
    virtual bool GetAndSetRecords() const = 0;
    // The context is given the pad's own packet rate whatever lcPktRate
    // asks (every point the pad sends is delivered), and its record says
    // so; otherwise the record keeps the rate asked.
    virtual bool GivesThePadsRate() const = 0;

    // ---- messages
    // The number of a message sent by a context call (open, close, the
    // open-time proximity) and of one posted by the reader (packet,
    // proximity, cursor change, ...), offset from WT_DEFBASE's numbering.
    virtual UINT ContextCallMessage(UINT msgBase, UINT offset) const = 0;
    virtual UINT ReaderMessage(UINT msgBase, UINT offset) const = 0;
    // The open message is followed by WT_PROXIMITY with lParam 0xFFFFFFFF;
    // otherwise proximity is posted only as the pen comes and goes.
    virtual bool ProximityAtOpen() const = 0;
    // WT_PACKET for each queued packet, given the context's options.
    virtual bool PacketMessages(UINT options) const = 0;
    // WT_CSRCHANGE once, as the pen first enters the context.
    virtual bool CursorChangeMessage(UINT options) const = 0;
    // Whether the system cursor follows the pen while a stroke goes to a
    // context of these options (a system context's, through its lcSys*).
    virtual bool MovesSystemCursor(UINT options) const = 0;
    // The first point of a stroke is queued before WT_PROXIMITY (enter) is
    // posted, so a client that fetches on proximity finds it.
    virtual bool QueuesBeforeEnter() const = 0;
    // A stroke whose start was cut off (the reading stopped while the pen
    // pressed) is announced with an enter when it reaches the context.
    virtual bool EntersResumedStroke() const = 0;
    // WT_INFOCHANGE to the owner when the pad goes away and comes back.
    virtual bool InfoChangeMessages() const = 0;
    // WT_CTXOVERLAP to the owner when the context's place in the overlap
    // order changes its status; WTOverlap moves it.
    virtual bool OverlapOrder() const = 0;
    // A stroke reaches the context only when its input area holds the
    // pen-down point; otherwise the whole pad is the context's.
    virtual bool RoutesByInputArea() const = 0;
    // The pad may be read through the pad service, shared with every other
    // application; otherwise this process reads the port itself.
    virtual bool SharesThePad() const = 0;

    // ---- queue, packets, answers
    // Only the moves of the pen that change a field of lcMoveMask (and of
    // lcPktData) make packets; otherwise every point does.
    virtual bool FiltersMoves() const = 0;
    // The bound of a new context's queue; 0: unbounded.
    virtual int QueueBound() const = 0;
    // The queue calls answer from the queue (WTQueueSizeGet/Set, WTPacket
    // by serial, WTPacketsPeek, WTDataGet/Peek, WTQueuePackets(Ex), the
    // flush of WTPacketsGet without a buffer); otherwise 0/FALSE, and
    // WTPacket takes the oldest packet whatever the serial.
    virtual bool QueueCalls() const = 0;
    virtual EPacketFill PacketFill() const = 0;
    virtual EInfoTable InfoTable() const = 0;
};

const CProfilePolicy& ClassicPolicy();
const CProfilePolicy& StandardPolicy();
