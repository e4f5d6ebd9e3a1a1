// The byte ring between two processes: bytes come out in order across the
// wrap, a write goes whole or not at all, a block that holds no ring is not
// taken, counts the other side spoilt stop it, and one writer and one reader
// on two threads lose nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/byte_ring.h"

namespace {

using platform::CByteRing;

constexpr std::uint32_t kCapacity = 64;

// A block with a writer's and a reader's view of one ring, as the two
// processes have it.
struct RingPair {
    RingPair() : block(CByteRing::BlockBytes(kCapacity)) {
        EXPECT_TRUE(writer.Create(block.data(), static_cast<std::uint32_t>(block.size())));
        EXPECT_TRUE(reader.Attach(block.data(), static_cast<std::uint32_t>(block.size())));
    }
    std::uint32_t* Count(std::uint32_t at) {
        return reinterpret_cast<std::uint32_t*>(block.data() + at);
    }
    std::vector<std::uint8_t> block;
    CByteRing writer;
    CByteRing reader;
};

std::vector<std::uint8_t> Bytes(std::uint32_t n, std::uint8_t first) {
    std::vector<std::uint8_t> v(n);
    for (std::uint32_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
    return v;
}

TEST(ByteRing, BytesComeOutInOrderAcrossTheWrap) {
    // Chunk sizes that land the counts on, before and after the wrap.
    for (std::uint32_t chunk : {1u, 7u, 32u, 63u, 64u}) {
        RingPair ring;
        std::uint8_t next = 0;
        for (int round = 0; round < 5; ++round) {
            const std::vector<std::uint8_t> sent = Bytes(chunk, next);
            ASSERT_TRUE(ring.writer.Write(sent.data(), chunk)) << chunk;
            std::vector<std::uint8_t> got(kCapacity);
            // Taken in two reads, the first cut short.
            const std::uint32_t half = chunk / 2;
            std::uint32_t n = ring.reader.Read(got.data(), half);
            n += ring.reader.Read(got.data() + n, kCapacity);
            got.resize(n);
            EXPECT_EQ(got, sent) << chunk << " round " << round;
            next = static_cast<std::uint8_t>(next + chunk);
        }
        std::uint8_t spare[4];
        EXPECT_EQ(ring.reader.Read(spare, sizeof spare), 0u);
    }
}

TEST(ByteRing, AWriteGoesWholeOrNotAtAll) {
    RingPair ring;
    const std::vector<std::uint8_t> forty = Bytes(40, 1);
    ASSERT_TRUE(ring.writer.Write(forty.data(), 40));
    EXPECT_FALSE(ring.writer.Write(forty.data(), 25));  // 24 free
    ASSERT_TRUE(ring.writer.Write(forty.data(), 24));
    EXPECT_FALSE(ring.writer.Write(forty.data(), 1));
    const std::vector<std::uint8_t> huge(kCapacity + 1);
    EXPECT_FALSE(ring.writer.Write(huge.data(), kCapacity + 1));
    // Room comes back as the reader takes bytes.
    std::uint8_t got[10];
    ASSERT_EQ(ring.reader.Read(got, 10), 10u);
    EXPECT_TRUE(ring.writer.Write(forty.data(), 10));
    EXPECT_FALSE(ring.writer.Spoilt());
}

TEST(ByteRing, ABlockThatHoldsNoRingIsNotTaken) {
    std::vector<std::uint8_t> block(CByteRing::BlockBytes(kCapacity));
    CByteRing ring;
    EXPECT_FALSE(ring.Attach(block.data(), static_cast<std::uint32_t>(block.size())));  // no mark
    CByteRing writer;
    ASSERT_TRUE(writer.Create(block.data(), static_cast<std::uint32_t>(block.size())));
    // Another size than the one laid out.
    EXPECT_FALSE(ring.Attach(block.data(), static_cast<std::uint32_t>(block.size()) - 16));
    EXPECT_FALSE(ring.Attach(nullptr, static_cast<std::uint32_t>(block.size())));
    // A capacity that is no power of two cannot be laid out.
    EXPECT_FALSE(writer.Create(block.data(), CByteRing::BlockBytes(48)));
}

TEST(ByteRing, CountsThatMakeNoSenseSpoilTheRing) {
    // The other process may write anything into the block.
    {
        RingPair ring;  // the writer's count far ahead of the reader's
        *ring.Count(8) = kCapacity + 1;
        std::uint8_t got[8];
        EXPECT_EQ(ring.reader.Read(got, sizeof got), 0u);
        EXPECT_TRUE(ring.reader.Spoilt());
        *ring.Count(8) = 0;
        EXPECT_EQ(ring.reader.Read(got, sizeof got), 0u);  // for good
    }
    {
        RingPair ring;  // the reader's count ahead of the writer's
        *ring.Count(12) = 5;
        const std::uint8_t one = 1;
        EXPECT_FALSE(ring.writer.Write(&one, 1));
        EXPECT_TRUE(ring.writer.Spoilt());
    }
}

TEST(ByteRing, AWriterAndAReaderOnTwoThreadsLoseNothing) {
    RingPair ring;
    constexpr std::uint32_t kTotal = 1 << 20;
    std::thread writer([&ring] {
        std::uint32_t sent = 0;
        std::uint32_t chunk = 1;
        while (sent < kTotal) {
            const std::uint32_t n = chunk < kTotal - sent ? chunk : kTotal - sent;
            std::vector<std::uint8_t> bytes(n);
            for (std::uint32_t i = 0; i < n; ++i)
                bytes[i] = static_cast<std::uint8_t>((sent + i) * 7);
            while (!ring.writer.Write(bytes.data(), n)) std::this_thread::yield();
            sent += n;
            chunk = chunk % 40 + 1;
        }
    });
    std::uint32_t got = 0;
    std::uint32_t wrong = 0;
    std::uint8_t buffer[48];
    while (got < kTotal && !ring.reader.Spoilt()) {
        const std::uint32_t n = ring.reader.Read(buffer, sizeof buffer);
        if (n == 0) std::this_thread::yield();
        for (std::uint32_t i = 0; i < n; ++i)
            wrong += buffer[i] != static_cast<std::uint8_t>((got + i) * 7);
        got += n;
    }
    writer.join();
    EXPECT_EQ(got, kTotal);
    EXPECT_EQ(wrong, 0u);
    EXPECT_FALSE(ring.reader.Spoilt());
}

}  // namespace
