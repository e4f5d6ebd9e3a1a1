// How a reader's port stands, as the reader last found it: what the pad
// service tells whoever asks (inkslab-pad --query, inkslab info and detect,
// the settings window). A pad is present only once bytes have arrived.
#pragma once

#include <array>
#include <cstdint>

enum class EPortState : std::uint8_t {
    kClosed,      // no context wants the pad: the port is not open
    kOpening,     // the open and its pauses are under way
    kNotOpening,  // the open failed (reason says why); tried again about once a second
    kHeld,        // another reader holds the port's lock; tried again about once a second
    kSilent,      // open, and no byte has arrived since it opened: no pad answers
    kPadAnswers,  // open, and bytes have arrived
};

struct PortReport {
    EPortState state = EPortState::kClosed;
    // kHeld: the process that holds the port (0 when it cannot be told).
    std::uint32_t holder = 0;
    // kNotOpening: the step that failed and the system's reason, ending at
    // its first 0 (cut short when longer).
    std::array<char, 52> reason{};
};
