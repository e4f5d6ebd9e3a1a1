#include "core/profile_policy.h"

#include "core/profile.h"

namespace {

// The context's lcMsgBase plus the offset, as Wintab numbers messages.
constexpr MessageNumbering kAtMsgBase{true, false};
// Classic's context calls add lcMsgBase to Wintab's default numbers (0x7FF0 +
// offset), so a base of 0 gives the defaults; its reader's messages keep the
// default numbers whatever the base. Both kept as this driver has always
// numbered them.
constexpr MessageNumbering kMsgBaseAboveDefault{true, true};
constexpr MessageNumbering kAtDefaultBase{false, true};

constexpr OptionAnswer kAlways{true, 0};
constexpr OptionAnswer kNever{false, 0};
constexpr OptionAnswer WithOption(UINT option) { return {false, option}; }

// classic: one context at a time, every answer and message as applications
// written for this driver rely on them. standard: several contexts, handles
// checked, messages at lcMsgBase as asked for, bounded queues and the
// standard answers.
constexpr CProfilePolicy kPolicies[] = {
    CProfilePolicy({
        .name = CompatibilityName(ECompatibility::Classic),
        .severalContexts = false,
        .refusesUnknownHandles = false,
        .enableMovesThePort = true,
        .openMessagePerContext = false,
        .getAndSetRecords = false,
        .givesThePadsRate = false,
        .contextCallMessages = kMsgBaseAboveDefault,
        .readerMessages = kAtDefaultBase,
        .proximityAtOpen = true,
        .packetMessages = kAlways,
        .cursorChangeMessage = kNever,
        .movesSystemCursor = kNever,
        .queuesBeforeEnter = false,
        .entersResumedStroke = false,
        .infoChangeMessages = false,
        .overlapOrder = false,
        .routesByInputArea = false,
        .filtersMoves = false,
        .boundsQueues = false,
        .queueCalls = false,
        .packetFill = EPacketFill::kClassic,
        .infoTable = EInfoTable::kClassic,
    }),
    CProfilePolicy({
        .name = CompatibilityName(ECompatibility::Standard),
        .severalContexts = true,
        .refusesUnknownHandles = true,
        .enableMovesThePort = false,
        .openMessagePerContext = true,
        .getAndSetRecords = true,
        .givesThePadsRate = true,
        .contextCallMessages = kAtMsgBase,
        .readerMessages = kAtMsgBase,
        .proximityAtOpen = false,
        .packetMessages = WithOption(CXO_MESSAGES),
        .cursorChangeMessage = WithOption(CXO_CSRMESSAGES),
        .movesSystemCursor = WithOption(CXO_SYSTEM),
        .queuesBeforeEnter = true,
        .entersResumedStroke = true,
        .infoChangeMessages = true,
        .overlapOrder = true,
        .routesByInputArea = true,
        .filtersMoves = true,
        .boundsQueues = true,
        .queueCalls = true,
        .packetFill = EPacketFill::kStandard,
        .infoTable = EInfoTable::kStandard,
    }),
};

}  // namespace

const CProfilePolicy& ClassicPolicy() { return kPolicies[0]; }
const CProfilePolicy& StandardPolicy() { return kPolicies[1]; }
