// A byte stream one way between two processes through a block of shared
// memory: one writer, one reader, no lock. The block starts with a header
// (a mark, the capacity, and the two running byte counts) and the bytes
// follow. Its layout is the same for 32- and 64-bit processes.
//
// The other process may write anything into the block, so every count read
// from it is checked: counts that make no sense spoil the ring for good.
#pragma once

#include <cstdint>

namespace platform {

class CByteRing {
public:
    static constexpr std::uint32_t kHeaderBytes = 64;
    // The block a ring of capacity bytes takes (a power of two).
    static constexpr std::uint32_t BlockBytes(std::uint32_t capacity) {
        return kHeaderBytes + capacity;
    }

    // Lays a new, empty ring out in the block: the writer's side.
    bool Create(void* block, std::uint32_t blockBytes);
    // Takes a ring laid out by the other process; false when the block holds
    // no ring of that size.
    bool Attach(void* block, std::uint32_t blockBytes);

    // All the bytes or none: false when there is no room for them yet.
    bool Write(const std::uint8_t* data, std::uint32_t size);
    // Up to size bytes: how many were taken, 0 when there were none.
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t size);
    // The counts in the block were found impossible: nothing more goes
    // through, and the channel over it is to be dropped.
    bool Spoilt() const { return m_spoilt; }
    std::uint32_t Capacity() const { return m_capacity; }

private:
    std::uint32_t LoadWritten() const;
    std::uint32_t LoadRead() const;

    std::uint8_t* m_block = nullptr;
    std::uint32_t m_capacity = 0;
    bool m_spoilt = false;
};

}  // namespace platform
