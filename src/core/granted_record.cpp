/*
 * Copies the requested context record and, where the policy says so, replaces its packet rate with
 * the protocol mode's.
 */
#include "core/granted_record.h"

#include "core/protocol_modes.h"

LOGCONTEXTA GrantedRecord(const CProfilePolicy& policy, const LOGCONTEXTA& asked,
                          std::int32_t protocolMode) {
    LOGCONTEXTA given = asked;
    if (policy.GivesThePadsRate())
        given.lcPktRate = ProtocolModeOf(protocolMode).geometry.nPacketRate;
    return given;
}
