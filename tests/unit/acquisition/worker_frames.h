// Frames of the pad for the worker tests, timed on the scripted line.
#pragma once

#include <cstdint>
#include <vector>

#include "support/fake_serial.h"
#include "support/pad_frames.h"

struct PenSample {
    int x;
    int y;
    int pressure;
};

// One frame as the pad of the protocol mode sends it: long frames (numbered,
// scrambled with the key when one is given) for modes 0, 1 and 3, short
// frames for every other mode.
inline padframes::Bytes FrameFor(int mode, const PenSample& s, int number,
                                 const std::uint8_t* key = nullptr) {
    if (mode == 0 || mode == 1 || mode == 3)
        return padframes::LongFrame(s.x, s.y, s.pressure, number, 0, true, key);
    return padframes::ShortFrame(s.x, s.y, s.pressure);
}

// Frames numbered from firstNumber, one per millisecond from startMs (the
// bytes of a frame arrive together).
inline void ScriptFrames(CScriptedSerial& line, std::uint32_t startMs, int mode,
                         const std::vector<PenSample>& samples, int firstNumber = 1,
                         const std::uint8_t* key = nullptr) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        line.AddBytesAt(startMs + static_cast<std::uint32_t>(i),
                        FrameFor(mode, samples[i], firstNumber + static_cast<int>(i), key));
}
