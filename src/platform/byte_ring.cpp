/*
 * Moves bytes through a shared block using two running counts, one advanced only by Write and the
 * other only by Read. Their difference is the number of bytes held, and their low bits give the
 * place in the buffer. Each side copies its bytes first and publishes its count afterwards, which
 * is what makes the ring work without a lock. Create or Attach must succeed before anything can
 * pass.
 */
#include "platform/byte_ring.h"

#include <atomic>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint32_t kMark = 0x47524B49;  // "IKRG"
// Where the header's fields lie; the two counts are each 4-byte aligned.
constexpr std::uint32_t kMarkAt = 0;
constexpr std::uint32_t kCapacityAt = 4;
constexpr std::uint32_t kWrittenAt = 8;  // bytes written so far, wrapping at 2^32
constexpr std::uint32_t kReadAt = 12;    // bytes read so far, wrapping at 2^32

static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free,
              "the counts are shared between processes: they must need no lock");

std::atomic_ref<std::uint32_t> Field(void* block, std::uint32_t at) {
    return std::atomic_ref<std::uint32_t>(
        *reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(block) + at));
}

// A power of two shares no bit with the number below it: 64 & 63 is 0, but 48 & 47 is 32.
bool PowerOfTwo(std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

bool CByteRing::Create(void* block, std::uint32_t blockBytes) {
    if (block == nullptr || blockBytes <= kHeaderBytes || !PowerOfTwo(blockBytes - kHeaderBytes))
        return false;
    m_block = static_cast<std::uint8_t*>(block);
    m_capacity = blockBytes - kHeaderBytes;
    m_spoilt = false;
    std::memset(m_block, 0, kHeaderBytes);
    Field(m_block, kCapacityAt).store(m_capacity, std::memory_order_relaxed);
    // The mark last: a reader that sees it sees the rest.
    Field(m_block, kMarkAt).store(kMark, std::memory_order_release);
    return true;
}

bool CByteRing::Attach(void* block, std::uint32_t blockBytes) {
    if (block == nullptr || blockBytes <= kHeaderBytes) return false;
    auto* b = static_cast<std::uint8_t*>(block);
    // The acquire pairs with the release in Create, so the capacity read next is the one stored
    // before the mark.
    if (Field(b, kMarkAt).load(std::memory_order_acquire) != kMark ||
        Field(b, kCapacityAt).load(std::memory_order_relaxed) != blockBytes - kHeaderBytes ||
        !PowerOfTwo(blockBytes - kHeaderBytes))
        return false;
    m_block = b;
    m_capacity = blockBytes - kHeaderBytes;
    m_spoilt = false;
    return true;
}

std::uint32_t CByteRing::LoadWritten() const {
    return Field(m_block, kWrittenAt).load(std::memory_order_acquire);
}

std::uint32_t CByteRing::LoadRead() const {
    return Field(m_block, kReadAt).load(std::memory_order_acquire);
}

bool CByteRing::Write(const std::uint8_t* data, std::uint32_t size) {
    if (m_block == nullptr || m_spoilt || size > m_capacity) return false;
    // Relaxed is enough, as only this side changes the count.
    const std::uint32_t written = Field(m_block, kWrittenAt).load(std::memory_order_relaxed);
    // Unsigned subtraction stays right across the wrap: written 5 and read 0xFFFFFFFB give 10
    // bytes used.
    const std::uint32_t used = written - LoadRead();
    if (used > m_capacity) {
        m_spoilt = true;
        return false;
    }
    if (size > m_capacity - used) return false;
    std::uint8_t* bytes = m_block + kHeaderBytes;
    // The mask replaces a remainder and needs a power of two, which also keeps the offset
    // continuous when the count wraps at 2^32.
    const std::uint32_t at = written & (m_capacity - 1);
    // The copy splits at the buffer's end: with capacity 16, written 30 and size 5, two bytes go
    // to offset 14 and three to offset 0.
    const std::uint32_t first = size < m_capacity - at ? size : m_capacity - at;
    std::memcpy(bytes + at, data, first);
    std::memcpy(bytes, data + first, size - first);
    // Released only after both copies, so a reader that sees the new count also sees the bytes.
    Field(m_block, kWrittenAt).store(written + size, std::memory_order_release);
    return true;
}

std::uint32_t CByteRing::Read(std::uint8_t* buffer, std::uint32_t size) {
    if (m_block == nullptr || m_spoilt) return 0;
    const std::uint32_t read = Field(m_block, kReadAt).load(std::memory_order_relaxed);
    const std::uint32_t held = LoadWritten() - read;
    // More bytes held than the buffer has room for is impossible, so the check comes before the
    // count is used for copying.
    if (held > m_capacity) {
        m_spoilt = true;
        return 0;
    }
    const std::uint32_t n = held < size ? held : size;
    if (n == 0) return 0;
    const std::uint8_t* bytes = m_block + kHeaderBytes;
    const std::uint32_t at = read & (m_capacity - 1);
    const std::uint32_t first = n < m_capacity - at ? n : m_capacity - at;
    std::memcpy(buffer, bytes + at, first);
    std::memcpy(buffer + first, bytes, n - first);
    // This hands the space back to the writer, which may overwrite it at once, so it must follow
    // the copies.
    Field(m_block, kReadAt).store(read + n, std::memory_order_release);
    return n;
}

}  // namespace platform
