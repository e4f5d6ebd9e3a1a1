// What a profile decides, asked by every call site: one policy for the
// classic behaviour (every answer as applications written for this driver
// rely on it) and one for the standard one (Wintab 1.4 as widely used
// applications expect it). Both are rows of one table, side by side
// (profile_policy.cpp). A context keeps the policy it was opened under until
// it is closed; calls that name no context ask the driver's policy for new
// contexts.
#pragma once

#include "wintab/wintab.h"

// How a queued point becomes a packet.
enum class EPacketFill {
    kClassic,   // the point's own values, mapped with the literal formula
    kStandard,  // a real cursor and buttons, mapped into the output rectangle
};

// Which table answers WTInfo.
enum class EInfoTable { kClassic, kStandard };

// An answer that depends on the context's options (lcOptions): yes whatever
// they are, or only while one of some option bits is set (none: never).
struct OptionAnswer {
    bool always;
    UINT whenOption;
    constexpr bool For(UINT options) const { return always || (options & whenOption) != 0; }
};

// A message's number: its offset from Wintab's default numbering, added to
// the context's lcMsgBase or not, and to WT_DEFBASE or not.
struct MessageNumbering {
    bool fromMsgBase;
    bool fromDefaultBase;
    constexpr UINT Of(UINT msgBase, UINT offset) const {
        return (fromMsgBase ? msgBase : 0) + (fromDefaultBase ? WT_DEFBASE : 0) + offset;
    }
};

class CProfilePolicy {
public:
    // One profile's answers, a row of the table. Each question below reads
    // the field of its name.
    struct Answers {
        const char* name;  // "classic" or "standard", for diagnostics and tests

        // ---- contexts
        // Several contexts may be open at once; otherwise a new open
        // supersedes the open one.
        bool severalContexts;
        // A handle that names no open context is refused (FALSE/0, nothing
        // sent); otherwise the calls act on the one open context whatever the
        // handle.
        bool refusesUnknownHandles;
        // WTEnable and WTOpen move the port (stop, then run when enabled);
        // otherwise they change delivery only and the port lingers.
        bool enableMovesThePort;
        // WTOpen sends WT_CTXOPEN for every context; otherwise only when the
        // open starts the reader.
        bool openMessagePerContext;
        // WTGet/WTSet read and change the record, WTEnable and WTSet send
        // WT_CTXUPDATE; otherwise they answer TRUE and touch nothing.
        bool getAndSetRecords;
        // The context is given the pad's own packet rate whatever lcPktRate
        // asks (every point the pad sends is delivered), and its record says
        // so; otherwise the record keeps the rate asked.
        bool givesThePadsRate;

        // ---- messages
        // The number of a message sent by a context call (open, close, the
        // open-time proximity) and of one posted by the reader (packet,
        // proximity, cursor change, ...).
        MessageNumbering contextCallMessages;
        MessageNumbering readerMessages;
        // The open message is followed by WT_PROXIMITY with lParam
        // 0xFFFFFFFF; otherwise proximity is posted only as the pen comes and
        // goes.
        bool proximityAtOpen;
        // WT_PACKET for each queued packet.
        OptionAnswer packetMessages;
        // WT_CSRCHANGE once, as the pen first enters the context.
        OptionAnswer cursorChangeMessage;
        // The system cursor follows the pen while a stroke goes to the
        // context (a system context's, through its lcSys*).
        OptionAnswer movesSystemCursor;
        // The first point of a stroke is queued before WT_PROXIMITY (enter)
        // is posted, so a client that fetches on proximity finds it.
        bool queuesBeforeEnter;
        // A stroke whose start was cut off (the reading stopped while the pen
        // pressed) is announced with an enter when it reaches the context.
        bool entersResumedStroke;
        // WT_INFOCHANGE to the owner when the pad goes away and comes back.
        bool infoChangeMessages;
        // WT_CTXOVERLAP to the owner when the context's place in the overlap
        // order changes its status; WTOverlap moves it.
        bool overlapOrder;
        // A stroke reaches the context only when its input area holds the
        // pen-down point; otherwise the whole pad is the context's.
        bool routesByInputArea;

        // ---- queue, packets, answers
        // Only the moves of the pen that change a field of lcMoveMask (and
        // of lcPktData) make packets; otherwise every point does.
        bool filtersMoves;
        // A context's queue holds at most its size (the queue's default
        // until WTQueueSizeSet changes it) and drops what overflows;
        // otherwise it is unbounded.
        bool boundsQueues;
        // The queue calls answer from the queue (WTQueueSizeGet/Set,
        // WTPacket by serial, WTPacketsPeek, WTDataGet/Peek,
        // WTQueuePackets(Ex), the flush of WTPacketsGet without a buffer);
        // otherwise 0/FALSE, and WTPacket takes the oldest packet whatever
        // the serial.
        bool queueCalls;
        EPacketFill packetFill;
        EInfoTable infoTable;
    };

    constexpr explicit CProfilePolicy(const Answers& answers) : m_answers(answers) {}
    // A policy is one of the table's rows, told apart by its address.
    CProfilePolicy(const CProfilePolicy&) = delete;
    CProfilePolicy& operator=(const CProfilePolicy&) = delete;

    const char* Name() const { return m_answers.name; }
    bool SeveralContexts() const { return m_answers.severalContexts; }
    bool RefusesUnknownHandles() const { return m_answers.refusesUnknownHandles; }
    bool EnableMovesThePort() const { return m_answers.enableMovesThePort; }
    bool OpenMessagePerContext() const { return m_answers.openMessagePerContext; }
    bool GetAndSetRecords() const { return m_answers.getAndSetRecords; }
    bool GivesThePadsRate() const { return m_answers.givesThePadsRate; }
    // The offset counts from WT_DEFBASE's numbering (WT_PACKET is 0).
    UINT ContextCallMessage(UINT msgBase, UINT offset) const {
        return m_answers.contextCallMessages.Of(msgBase, offset);
    }
    UINT ReaderMessage(UINT msgBase, UINT offset) const {
        return m_answers.readerMessages.Of(msgBase, offset);
    }
    bool ProximityAtOpen() const { return m_answers.proximityAtOpen; }
    bool PacketMessages(UINT options) const { return m_answers.packetMessages.For(options); }
    bool CursorChangeMessage(UINT options) const {
        return m_answers.cursorChangeMessage.For(options);
    }
    bool MovesSystemCursor(UINT options) const { return m_answers.movesSystemCursor.For(options); }
    bool QueuesBeforeEnter() const { return m_answers.queuesBeforeEnter; }
    bool EntersResumedStroke() const { return m_answers.entersResumedStroke; }
    bool InfoChangeMessages() const { return m_answers.infoChangeMessages; }
    bool OverlapOrder() const { return m_answers.overlapOrder; }
    bool RoutesByInputArea() const { return m_answers.routesByInputArea; }
    bool FiltersMoves() const { return m_answers.filtersMoves; }
    bool BoundsQueues() const { return m_answers.boundsQueues; }
    bool QueueCalls() const { return m_answers.queueCalls; }
    EPacketFill PacketFill() const { return m_answers.packetFill; }
    EInfoTable InfoTable() const { return m_answers.infoTable; }

private:
    const Answers m_answers;
};

const CProfilePolicy& ClassicPolicy();
const CProfilePolicy& StandardPolicy();
