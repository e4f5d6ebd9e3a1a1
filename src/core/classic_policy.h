// The classic profile: one context at a time, every answer and message as
// applications written for this driver rely on them.
#pragma once

#include "core/profile_policy.h"

// Holds no state, so the one static instance that ClassicPolicy() returns can answer for many
// contexts at once, each keeping a plain pointer to it.
class CClassicPolicy final : public CProfilePolicy {
public:
    const char* Name() const override { return "classic"; }
    // False makes CContextTable::Open close the current one-at-a-time context and pass its queue
    // on; MoveToStandard also reads it to tell which contexts may still move.
    bool SeveralContexts() const override { return false; }
    bool RefusesUnknownHandles() const override { return false; }
    bool EnableMovesThePort() const override { return true; }
    bool OpenMessagePerContext() const override { return false; }
    bool GetAndSetRecords() const override { return false; }
    bool GivesThePadsRate() const override { return false; }
    // With a msgBase of 0x7FF0 this gives 0xFFE0 + offset, while ReaderMessage still gives 0x7FF0
    // + offset.
    UINT ContextCallMessage(UINT msgBase, UINT offset) const override;
    UINT ReaderMessage(UINT msgBase, UINT offset) const override;
    bool ProximityAtOpen() const override { return true; }
    bool PacketMessages(UINT) const override { return true; }
    bool CursorChangeMessage(UINT) const override { return false; }
    bool MovesSystemCursor(UINT) const override { return false; }
    bool QueuesBeforeEnter() const override { return false; }
    bool EntersResumedStroke() const override { return false; }
    bool InfoChangeMessages() const override { return false; }
    bool OverlapOrder() const override { return false; }
    // StrokeTarget then leaves the candidate's input area at its defaults, whatever the record's
    // lcIn fields say.
    bool RoutesByInputArea() const override { return false; }
    bool SharesThePad() const override { return false; }
    bool FiltersMoves() const override { return false; }
    int QueueBound() const override { return 0; }
    bool QueueCalls() const override { return false; }
    EPacketFill PacketFill() const override { return EPacketFill::kClassic; }
    EInfoTable InfoTable() const override { return EInfoTable::kClassic; }
};
