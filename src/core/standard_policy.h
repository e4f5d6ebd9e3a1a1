// The standard profile: Wintab 1.4 as widely used applications expect it:
// several contexts, handles checked, messages at lcMsgBase as asked for,
// bounded queues and the standard answers.
#pragma once

#include "core/profile_policy.h"

// Holds no fields: each answer is a constant or comes from the arguments alone, so asking twice
// gives the same result.
class CStandardPolicy final : public CProfilePolicy {
public:
    // A new context's queue, as Wintab's default.
    static constexpr int kDefaultQueueSize = 128;

    const char* Name() const override { return "standard"; }
    bool SeveralContexts() const override { return true; }
    bool RefusesUnknownHandles() const override { return true; }
    bool EnableMovesThePort() const override { return false; }
    bool OpenMessagePerContext() const override { return true; }
    bool GetAndSetRecords() const override { return true; }
    bool GivesThePadsRate() const override { return true; }
    // WT_DEFBASE is not added: base 0x7FF0 with offset 0 gives 0x7FF0, while base 0 gives the bare
    // offset.
    UINT ContextCallMessage(UINT msgBase, UINT offset) const override { return msgBase + offset; }
    UINT ReaderMessage(UINT msgBase, UINT offset) const override { return msgBase + offset; }
    bool ProximityAtOpen() const override { return false; }
    // Gates the message only: with the bit clear, CStrokeDelivery still queues the point but posts
    // no WT_PACKET.
    bool PacketMessages(UINT options) const override { return (options & CXO_MESSAGES) != 0; }
    bool CursorChangeMessage(UINT options) const override {
        return (options & CXO_CSRMESSAGES) != 0;
    }
    bool MovesSystemCursor(UINT options) const override { return (options & CXO_SYSTEM) != 0; }
    bool QueuesBeforeEnter() const override { return true; }
    // When only the end of a cut-off stroke remains, Take drops it rather than entering.
    bool EntersResumedStroke() const override { return true; }
    bool InfoChangeMessages() const override { return true; }
    bool OverlapOrder() const override { return true; }
    bool RoutesByInputArea() const override { return true; }
    bool SharesThePad() const override { return true; }
    // Only plain moves are compared; a stroke's entering point and its end pass whatever
    // lcMoveMask says.
    bool FiltersMoves() const override { return true; }
    int QueueBound() const override { return kDefaultQueueSize; }
    bool QueueCalls() const override { return true; }
    // RulesFor reads this too: kStandard puts the packet's serial in WT_PACKET's wParam instead of
    // 1.
    EPacketFill PacketFill() const override { return EPacketFill::kStandard; }
    EInfoTable InfoTable() const override { return EInfoTable::kStandard; }
};
