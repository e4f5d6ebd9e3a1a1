// A context's ring of points shared with the pad service: the block's
// layout as both sides (32- and 64-bit processes) read it, the wrap of the
// slots and of the serials, a full ring, the counts the other side may
// spoil, and the queue that reads the ring first.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/line_list.h"
#include "core/point_ring.h"

namespace {

using namespace pointring;

// A block as the shared memory is: zero-filled, aligned for its fields.
struct Block {
    std::vector<std::uint32_t> words = std::vector<std::uint32_t>(kBlockBytes / 4, 0);
    void* data() { return words.data(); }
    std::uint32_t At(std::uint32_t byte) const {
        std::uint32_t v = 0;
        std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(words.data()) + byte, sizeof v);
        return v;
    }
    void Set(std::uint32_t byte, std::uint32_t v) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(words.data()) + byte, &v, sizeof v);
    }
};

std::unique_ptr<CLine> PointAt(std::int32_t x) {
    auto p = std::make_unique<CLine>(x, -x, static_cast<std::uint16_t>(x & 0x3FF));
    p->m_speed = 7;
    p->m_aux1 = x * 3;
    p->m_aux2 = 5;
    p->m_time = static_cast<std::uint32_t>(1000 + x);
    return p;
}

struct Ring {
    Block block;
    CPointRingReader reader{block.data()};
    CPointRingWriter writer;
    explicit Ring(std::uint32_t firstSerial = 1, std::uint32_t room = kSlots) {
        reader.Begin(firstSerial);
        reader.SetRoom(room);
        EXPECT_TRUE(writer.Attach(block.data()));
    }
    CPointRingWriter::EWrite Write(std::int32_t x, std::uint32_t* serial = nullptr) {
        std::uint32_t s = 0;
        const CPointRingWriter::EWrite w = writer.Write(*PointAt(x), EStrokePoint::kStrokeMove, &s);
        if (serial != nullptr) *serial = s;
        return w;
    }
};

// The header's fields and a slot's lie where a process of the other width
// looks for them: the offsets are the block's, not this compiler's.
TEST(PointRing, TheBlockIsLaidOutAtFixedPlaces) {
    static_assert(kBlockBytes == 128 + 4096 * 32);
    Ring ring(0x11223344);
    EXPECT_EQ(ring.block.At(kMarkAt), kMark);
    EXPECT_EQ(ring.block.At(kSlotsAt), 4096u);
    EXPECT_EQ(ring.block.At(kSlotBytesAt), 32u);
    EXPECT_EQ(ring.block.At(kLimitAt), 4096u);
    std::uint32_t serial = 0;
    ASSERT_EQ(ring.writer.Write(*PointAt(300), EStrokePoint::kStrokeEnd, &serial),
              CPointRingWriter::EWrite::kWritten);
    EXPECT_EQ(serial, 0x11223344u);
    EXPECT_EQ(ring.block.At(kWrittenAt), 1u);
    EXPECT_EQ(ring.block.At(kNextSerialAt), 0x11223345u);
    const std::uint32_t slot = kHeaderBytes;
    EXPECT_EQ(ring.block.At(slot + kPointXAt), 300u);
    EXPECT_EQ(static_cast<std::int32_t>(ring.block.At(slot + kPointYAt)), -300);
    EXPECT_EQ(ring.block.At(slot + kPointWidthAt), 300u | (7u << 16));  // width, then speed
    EXPECT_EQ(ring.block.At(slot + kPointAux1At), 900u);
    EXPECT_EQ(ring.block.At(slot + kPointAux2At), 5u);
    EXPECT_EQ(ring.block.At(slot + kPointTimeAt), 1300u);
    EXPECT_EQ(ring.block.At(slot + kPointSerialAt), 0x11223344u);
    EXPECT_EQ(ring.block.At(slot + kPointWhereAt),
              static_cast<std::uint32_t>(EStrokePoint::kStrokeEnd));

    // A slot written by hand, as the other side would, reads back whole.
    ring.block.Set(slot + kSlotBytes + kPointXAt, 12);
    ring.block.Set(slot + kSlotBytes + kPointYAt, 34);
    ring.block.Set(slot + kSlotBytes + kPointWidthAt, 56 | (78u << 16));
    ring.block.Set(slot + kSlotBytes + kPointTimeAt, 99);
    ring.block.Set(slot + kSlotBytes + kPointSerialAt, 0x11223345u);
    ring.block.Set(slot + kSlotBytes + kPointWhereAt,
                   static_cast<std::uint32_t>(EStrokePoint::kStrokeStart));
    ring.block.Set(kWrittenAt, 2);
    CLine got;
    EStrokePoint where{};
    ASSERT_TRUE(ring.reader.Next(&got, &where));
    EXPECT_EQ(got.m_x, 300);
    EXPECT_EQ(got.m_aux1, 900);
    EXPECT_EQ(where, EStrokePoint::kStrokeEnd);
    ASSERT_TRUE(ring.reader.Next(&got, &where));
    EXPECT_EQ(got.m_x, 12);
    EXPECT_EQ(got.m_y, 34);
    EXPECT_EQ(got.m_width, 56);
    EXPECT_EQ(got.m_speed, 78);
    EXPECT_EQ(got.m_time, 99u);
    EXPECT_EQ(got.m_serial, 0x11223345u);
    EXPECT_EQ(where, EStrokePoint::kStrokeStart);
    EXPECT_EQ(ring.block.At(kReadAt), 2u);
    EXPECT_FALSE(ring.reader.Next(&got, &where));
}

// Three times round the slots, in batches that straddle the wrap, with
// serials that cross 2^32: every point comes back once, in order.
TEST(PointRing, PointsAndSerialsWrapRoundInOrder) {
    Ring ring(0xFFFFFF00u);
    std::uint32_t expected = 0xFFFFFF00u;
    std::int32_t written = 0, read = 0;
    for (int batch = 0; batch < 7; ++batch) {
        const int n = batch % 2 == 0 ? 4000 : 1500;
        for (int i = 0; i < n; ++i) {
            std::uint32_t serial = 0;
            ASSERT_EQ(ring.Write(written++, &serial), CPointRingWriter::EWrite::kWritten);
        }
        CLine got;
        EStrokePoint where{};
        while (ring.reader.Next(&got, &where)) {
            ASSERT_EQ(got.m_x, read++);
            ASSERT_EQ(got.m_serial, expected++);
        }
        ring.reader.SetRoom(kSlots);
        ASSERT_EQ(read, written);
    }
    EXPECT_GT(written, static_cast<std::int32_t>(3 * kSlots));
    EXPECT_FALSE(ring.reader.Spoilt());
    EXPECT_FALSE(ring.writer.Spoilt());
}

// The room the reader gives is all the writer may fill; what does not fit
// is not written and gets no serial.
TEST(PointRing, AFullRingTakesNoMoreUntilTheReaderMakesRoom) {
    Ring ring(1, 3);
    std::uint32_t serial = 0;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ring.Write(i), CPointRingWriter::EWrite::kWritten);
    EXPECT_EQ(ring.Write(3), CPointRingWriter::EWrite::kFull);
    EXPECT_EQ(ring.writer.Held(), 3u);
    CLine got;
    EStrokePoint where{};
    ASSERT_TRUE(ring.reader.Next(&got, &where));
    // Read, but the room was not given again.
    EXPECT_EQ(ring.Write(4), CPointRingWriter::EWrite::kFull);
    // Room for three unread points again: one more.
    ring.reader.SetRoom(3);
    EXPECT_EQ(ring.Write(5, &serial), CPointRingWriter::EWrite::kWritten);
    EXPECT_EQ(serial, 4u);  // the serials go on from the last written
    EXPECT_EQ(ring.Write(6), CPointRingWriter::EWrite::kFull);
    ring.writer.MarkOverflow();
    EXPECT_TRUE(ring.reader.TakeOverflow());
    EXPECT_FALSE(ring.reader.TakeOverflow());
}

// Counts the other side wrote that no honest peer writes spoil the ring for
// good on the side that finds them; nothing is read or written beyond them.
TEST(PointRing, ImpossibleCountsSpoilTheRing) {
    struct Case {
        const char* name;
        bool writerFinds;  // else the reader does
        void (*spoil)(Block&);
    };
    const Case cases[] = {
        {"read past what was written", true, [](Block& b) { b.Set(kReadAt, 5000); }},
        {"a limit beyond the slots", true,
         [](Block& b) { b.Set(kLimitAt, b.At(kReadAt) + kSlots + 1); }},
        {"written beyond the slots", false, [](Block& b) { b.Set(kWrittenAt, kSlots + 2); }},
        {"written behind what was read", false, [](Block& b) { b.Set(kWrittenAt, 0xFFFFFFFFu); }},
        {"a place in the stroke that is none", false,
         [](Block& b) { b.Set(kHeaderBytes + kPointWhereAt, 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ring ring;
        ASSERT_EQ(ring.Write(1), CPointRingWriter::EWrite::kWritten);
        c.spoil(ring.block);
        CLine got;
        EStrokePoint where{};
        if (c.writerFinds) {
            EXPECT_EQ(ring.Write(2), CPointRingWriter::EWrite::kSpoilt);
            EXPECT_TRUE(ring.writer.Spoilt());
            // Once spoilt, it stays so whatever the counts say next.
            ring.block.Set(kReadAt, 0);
            ring.block.Set(kLimitAt, kSlots);
            EXPECT_EQ(ring.Write(3), CPointRingWriter::EWrite::kSpoilt);
        } else {
            EXPECT_FALSE(ring.reader.Next(&got, &where));
            EXPECT_TRUE(ring.reader.Spoilt());
            ring.block.Set(kWrittenAt, 1);
            ring.block.Set(kHeaderBytes + kPointWhereAt, 0);
            EXPECT_FALSE(ring.reader.Next(&got, &where));
        }
    }
}

TEST(PointRing, TheWriterTakesOnlyABlockLaidOutAsARing) {
    struct Case {
        const char* name;
        std::uint32_t at;
        std::uint32_t value;
    };
    for (const Case& c : {Case{"no mark", kMarkAt, 0}, Case{"other slots", kSlotsAt, 1024},
                          Case{"other slot size", kSlotBytesAt, 24}}) {
        SCOPED_TRACE(c.name);
        Block block;
        CPointRingReader reader(block.data());
        block.Set(c.at, c.value);
        CPointRingWriter writer;
        EXPECT_FALSE(writer.Attach(block.data()));
    }
}

// The queue reads the ring first: its count, serials and bound take the
// ring's points in; a full bounded queue drops as it does in-process, and
// the ring's serials go on in the queue once the ring is let go of.
TEST(PointRing, TheQueueReadsTheRingAsItsOwnPoints) {
    static bool bounded = true;
    CPacketQueue queue([] { return bounded; }, 40);
    ASSERT_TRUE(queue.SetSize(4));
    Block block;
    auto reader = std::make_shared<CPointRingReader>(block.data());
    queue.AttachRing(reader);
    CPointRingWriter writer;
    ASSERT_TRUE(writer.Attach(block.data()));
    // A point this process queues itself gets a serial the ring's do not.
    std::uint32_t serial = 0;
    ASSERT_TRUE(queue.Append(new CLine(1, 1, 1), &serial));
    EXPECT_EQ(serial, 40u);
    int written = 0, full = 0;
    for (int i = 0; i < 6; ++i) {
        const auto w = writer.Write(*PointAt(10 + i), EStrokePoint::kStrokeMove, &serial);
        written += w == CPointRingWriter::EWrite::kWritten;
        full += w == CPointRingWriter::EWrite::kFull;
    }
    EXPECT_EQ(written, 3);  // the bound less the point already queued
    EXPECT_EQ(full, 3);
    writer.MarkOverflow();
    EXPECT_EQ(queue.Count(), 4);
    std::uint32_t oldest = 0, newest = 0;
    ASSERT_TRUE(queue.Serials(&oldest, &newest));
    EXPECT_EQ(oldest, 40u);
    EXPECT_EQ(newest, 43u);
    EXPECT_TRUE(queue.TakeOverflow());
    // Taking two makes room for two in the ring.
    EXPECT_EQ(queue.DropHead(2), 2);
    const std::unique_ptr<CLine> point = PointAt(30);
    const CLine& more = *point;
    EXPECT_EQ(writer.Write(more, EStrokePoint::kStrokeMove, &serial),
              CPointRingWriter::EWrite::kWritten);
    EXPECT_EQ(writer.Write(more, EStrokePoint::kStrokeMove, &serial),
              CPointRingWriter::EWrite::kWritten);
    EXPECT_EQ(writer.Write(more, EStrokePoint::kStrokeMove, &serial),
              CPointRingWriter::EWrite::kFull);
    // An unbounded queue gives the ring all its slots.
    bounded = false;
    queue.SetBoundRule([] { return bounded; });
    EXPECT_EQ(writer.Write(more, EStrokePoint::kStrokeMove, &serial),
              CPointRingWriter::EWrite::kWritten);
    EXPECT_EQ(queue.Count(), 5);
    EXPECT_EQ(queue.DetachRing(reader.get()), reader);
    ASSERT_TRUE(queue.Append(new CLine(2, 2, 2), &serial));
    EXPECT_EQ(serial, 47u);
    queue.Flush();
    bounded = true;
}

}  // namespace
