/*
 * Append puts stream bytes behind the undecoded rest, and Next decodes from an offset, so frames
 * already handed out are moved away only at the next Append.
 */
#include "service/frame_reader.h"

void CFrameReader::Append(const std::uint8_t* data, std::size_t size) {
    if (m_broken) return;
    // What has been handed out goes before the buffer grows.
    if (m_start > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

padwire::EDecode CFrameReader::Next(padwire::Message* message) {
    if (m_broken) return padwire::EDecode::kMalformed;
    std::size_t used = 0;
    const padwire::EDecode result =
        padwire::Decode(m_buffer.data() + m_start, m_buffer.size() - m_start, message, &used);
    // The offset moves only past a whole frame: with 10 bytes held and 6 used, the next call sees
    // the last 4.
    if (result == padwire::EDecode::kOk) m_start += used;
    if (result == padwire::EDecode::kMalformed) {
        m_broken = true;
        m_buffer.clear();
        m_start = 0;
    }
    return result;
}

void CFrameReader::Clear() {
    m_buffer.clear();
    m_start = 0;
    m_broken = false;
}
