// Turns the bytes of a stream, as they arrive in pieces of any size, into
// whole messages. It never holds more than one frame's worth beyond the
// latest piece: a length beyond the bound is refused from the header alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "service/wire_format.h"

class CFrameReader {
public:
    void Append(const std::uint8_t* data, std::size_t size);
    // The next whole message, kNeedMore when none is complete yet. After
    // kMalformed the reader stays broken: the stream cannot be trusted again.
    padwire::EDecode Next(padwire::Message* message);
    void Clear();

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    bool m_broken = false;
};
