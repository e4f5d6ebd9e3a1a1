// What the worker queues for a byte stream: the stream run through the
// driver's own decoder (same settings, fresh from load), with the worker's
// pen rules on top. Each packet notes the frame whose header completed it.
// The pen rules are a model of their own on purpose, not the driver's
// sampling step: an oracle that shared the code under test would agree with
// its faults.
#pragma once

#include <cstdint>
#include <vector>

#include "frame_encoder.h"

struct ExpectedPacket {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t width;
    long completedBy;  // index of the frame whose header completed it; -1: the silence after
};

std::vector<ExpectedPacket> ExpectedPackets(int protocolMode,
                                            const std::vector<padsim::EncodedFrame>& frames,
                                            std::int32_t sumLen, std::int32_t threshold);
