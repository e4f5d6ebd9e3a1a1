// What a stretch of bytes from a serial line carries, judged frame by frame
// by the driver's own decoders: short frames, plain long frames, long frames
// scrambled with the stored device key, and key frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/key_masks.h"

enum class EFrameKind { Short, Plain, Scrambled, Key };

struct FrameCount {
    std::size_t frames = 0;  // frames the kind's decoder completed
    std::size_t valid = 0;   // of those, frames it accepted
    double Fraction() const {
        return frames ? static_cast<double>(valid) / static_cast<double>(frames) : 0.0;
    }
};

struct LineCensus {
    std::size_t bytes = 0;
    FrameCount counts[4];  // by EFrameKind
    // Completed frames of the long length (header to header), whatever their
    // checksums say: a scrambled stream under another key has these.
    std::size_t longShaped = 0;
    // Key frames only: a confirmed key was seen, and it equals the stored one.
    bool keyConfirmed = false;
    bool keyMatchesStored = false;

    const FrameCount& Of(EFrameKind k) const { return counts[static_cast<int>(k)]; }
};

// Runs the bytes through one decoder of each kind. A stored key of zeros
// scrambles nothing, so then no frame counts as scrambled.
LineCensus TakeCensus(const std::vector<std::uint8_t>& bytes, const BYTE storedKey[kKeyLength]);

struct LineVerdict {
    enum class EWhat { Silent, Pad, LongFramesOtherKey, Unrecognised };
    EWhat what = EWhat::Silent;
    EFrameKind kind = EFrameKind::Plain;  // for Pad
    int mode = -1;                        // for Pad: the protocol mode
    FrameCount count;                     // the best kind's frames
};

// A pad when one kind's decoder accepts most of at least a few frames.
LineVerdict Judge(const LineCensus& census);

// "plain long frames", ...
const char* KindName(EFrameKind kind);
