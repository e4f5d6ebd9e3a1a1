// WTPacketsGet and WTPacket on points put on the queue directly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <optional>

#include "core/line_list.h"
#include "support/api_trace_record.h"
#include "support/installed_driver.h"
#include "wintab/wintab_api.h"

namespace {

// Puts points on the packet queue by hand and checks what WTPacketsGet and WTPacket write, return
// and remove. The fixture opens one context; Queue copies the test's m_ctx into it and appends a
// point, and a fetch then turns the oldest points into packets laid out by lcPktData. Expected
// bytes come from Fields and Append, or from structs the compiler lays out. The queue is shared
// state, so tests that leave points behind depend on TearDown to flush it.
constexpr std::uint8_t kSentinel = 0xA5;

// Makes a handle from a plain number, with no context behind it. The fetch functions copy the
// caller's handle into pkContext, so tests can choose a value that is easy to recognise.
HCTX Handle(std::uintptr_t v) { return reinterpret_cast<HCTX>(v); }

class PacketsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_driver.emplace();
        CreatePacketQueue();
        m_ctx.lcPktData = PK_X | PK_Y;
        // Same pad and output as the mapping tests, so their results can be reused: (0, 0) gives
        // (511, 385) and (-2037, 1207) gives (0, 1).
        m_ctx.lcInExtX = 4075;
        m_ctx.lcInExtY = 2415;
        m_ctx.lcOutExtX = 1024;
        m_ctx.lcOutExtY = 768;
        m_context = m_driver->Open(ClassicPolicy(), m_ctx);
    }
    void TearDown() override {
        // Tests may end with points still queued, so they are removed while the queue exists.
        FlushQueue();
        DestroyPacketQueue();
        // Released before the driver that opened it.
        m_context.reset();
        m_driver.reset();
    }
    // The open context takes the record as the test has set it.
    void Queue(LONG x, LONG y, std::uint16_t width, std::uint32_t time) {
        m_driver->Driver().Contexts().SetRecord(m_context, m_ctx);
        auto* p = new CLine(x, y, width);
        // Set before Append: once the point is on the queue, another thread may already be reading
        // it.
        p->m_time = time;
        // The fixture keeps no pointer to the line after this, so it must not be used again here.
        PacketQueue().Append(p);
    }
    // Changing this has no effect on the open context until the next Queue or an explicit
    // SetRecord.
    LOGCONTEXTA m_ctx{};
    // Optional so that a test can drop the driver and build a new one in the middle.
    std::optional<CInstalledDriver> m_driver;
    // Declared after m_driver, so it is also destroyed before it if TearDown does not run.
    ContextRef m_context;
};

// The value of every field for a point, in ascending bit order, written
// independently of the driver's record.
struct Field {
    WTPKT bit;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

std::vector<Field> Fields(HCTX h, std::uint32_t time, std::uint16_t width, LONG pkX, LONG pkY) {
    // Copied as raw bytes because a handle takes 4 or 8 bytes, depending on the build.
    std::vector<std::uint8_t> handle(sizeof h);
    std::memcpy(handle.data(), &h, sizeof h);
    // The order of the entries is the order in the packet, so a new field must go in by its bit.
    // The serial number is 1 for each point, and any non-zero width sets all 32 button bits.
    return {{PK_CONTEXT, handle},
            {PK_STATUS, Le32(0)},
            {PK_TIME, Le32(time)},
            {PK_CHANGED, Le32(0)},
            {PK_SERIAL_NUMBER, Le32(1)},
            {PK_CURSOR, Le32(0)},
            {PK_BUTTONS, Le32(width ? 0xFFFFFFFFu : 0u)},
            {PK_X, Le32(static_cast<std::uint32_t>(pkX))},
            {PK_Y, Le32(static_cast<std::uint32_t>(pkY))},
            {PK_Z, Le32(0)},
            {PK_NORMAL_PRESSURE, Le32(width)},
            {PK_TANGENT_PRESSURE, Le32(0)},
            {PK_ORIENTATION, std::vector<std::uint8_t>(12, 0)},
            {PK_ROTATION, std::vector<std::uint8_t>(12, 0)}};
}

// One packet: the selected fields back to back; with pkContext, zeros up to
// the handle's alignment (a 64-bit application's record; none on 32-bit).
void Append(std::vector<std::uint8_t>& out, const std::vector<Field>& fields, WTPKT pktData) {
    // Padding is measured from this packet's own start, not from the start of the buffer.
    const std::size_t start = out.size();
    for (const Field& f : fields)
        if (pktData & f.bit) out.insert(out.end(), f.bytes.begin(), f.bytes.end());
    // In a 64-bit build a handle and one 4-byte field take 12 bytes and are padded to 16. Without
    // pkContext the packet keeps its plain length, even if that is no multiple of 8.
    if (pktData & PK_CONTEXT)
        while ((out.size() - start) % alignof(HCTX) != 0) out.push_back(0);
}

TEST_F(PacketsTest, LayoutFollowsPktDataInAscendingBitOrder) {
    // Covers no fields at all, single fields, and masks with bits above PK_ROTATION. Those higher
    // bits have no entry in Fields, so they must add no bytes: 0xFFFFE000 gives the same packet as
    // PK_ROTATION alone.
    const WTPKT layouts[] = {0,
                             PK_ROTATION,
                             0xFFFFE000u,
                             PK_X | PK_Y,
                             0x1FFF,
                             0x3FFF,
                             0xFFFFFFFFu,
                             PK_CONTEXT | PK_NORMAL_PRESSURE,
                             PK_ORIENTATION | PK_TIME,
                             PK_Y | PK_BUTTONS};
    const HCTX h = Handle(0x12345678);
    for (WTPKT pktData : layouts) {
        SCOPED_TRACE("lcPktData " + std::to_string(pktData));
        m_ctx.lcPktData = pktData;
        Queue(0, 0, 77, 1000);
        // Width 0 makes the second packet differ in buttons and pressure as well as in position.
        Queue(-2037, 1207, 0, 1003);
        std::vector<std::uint8_t> want;
        Append(want, Fields(h, 1000, 77, 511, 385), pktData);
        Append(want, Fields(h, 1003, 0, 0, 1), pktData);
        // Two of the longest packets fit: with an 8-byte handle, all fields take 76 bytes, padded
        // to 80, so 160 in total.
        std::vector<std::uint8_t> buf(200, kSentinel);
        // Asking for five with two queued returns two, also when lcPktData is 0 and the packets
        // are empty.
        EXPECT_EQ(WTPacketsGet(h, 5, buf.data()), 2);
        EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + want.size()), want);
        for (std::size_t i = want.size(); i < buf.size(); ++i)
            ASSERT_EQ(buf[i], kSentinel) << "byte " << i;
        // Each layout must begin with an empty queue, or leftover points would shift the next
        // comparison.
        EXPECT_EQ(PacketQueue().Count(), 0);
    }
}

TEST_F(PacketsTest, FullLayoutIsSixtyBytesOn32BitWindows) {
    m_ctx.lcPktData = 0x1FFF;
    // Small values, so that no expected byte happens to equal the sentinel: the point maps to
    // (512, 384), which is 0x200 and 0x180.
    Queue(1, 2, 3, 4);
    std::vector<std::uint8_t> buf(200, kSentinel);
    ASSERT_EQ(WTPacketsGet(Handle(1), 1, buf.data()), 1);
    // Eleven 4-byte fields and the 12-byte orientation make 56. With an 8-byte handle the sum is
    // 64, which needs no padding.
    const std::size_t size = 56 + sizeof(HCTX);  // 60 where a handle is 4 bytes
    for (std::size_t i = 0; i < size; ++i)
        ASSERT_NE(buf[i], kSentinel) << "byte " << i << " not written";
    EXPECT_EQ(buf[size], kSentinel);
    // Orientation has the highest bit in this mask, so its twelve zero bytes close the packet.
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin() + size - 12, buf.begin() + size),
              std::vector<std::uint8_t>(12, 0));
}

// Packets as applications declare them, compiled for this build: the
// driver's stride must be the record's size (4-byte fields after pkContext,
// the record rounded up to 8 bytes in a 64-bit build) and the padding zero.
TEST_F(PacketsTest, StrideIsTheSizeOfTheApplicationsRecord) {
    struct ContextX {
        HCTX pkContext;
        LONG pkX;
    };
    struct ContextOrientation {
        HCTX pkContext;
        ORIENTATION pkOrientation;
    };
    struct ContextTimeX {
        HCTX pkContext;
        DWORD pkTime;
        LONG pkX;
    };
    static_assert(sizeof(ContextX) == (sizeof(HCTX) == 8 ? 16 : 8));
    // In a 64-bit build 8 + 12 = 20 rounds up to 24, whereas ContextTimeX fills its 16 bytes
    // without padding.
    static_assert(sizeof(ContextOrientation) == (sizeof(HCTX) == 8 ? 24 : 16));
    static_assert(sizeof(ContextTimeX) == (sizeof(HCTX) == 8 ? 16 : 12));
    const HCTX h = Handle(0x5A5A5A5A);
    // The sample only carries the record's type into the lambda; its value is not used.
    auto fetchTwo = [&](WTPKT pktData, auto sample) {
        using Record = decltype(sample);
        m_ctx.lcPktData = pktData;
        Queue(0, 0, 1, 500);
        Queue(-2037, 0, 1, 501);
        // Room for three records but only two are fetched, so the third shows any write beyond
        // them.
        std::vector<std::uint8_t> buf(3 * sizeof(Record), kSentinel);
        EXPECT_EQ(WTPacketsGet(h, 2, buf.data()), 2);
        EXPECT_EQ(std::vector<std::uint8_t>(buf.begin() + 2 * sizeof(Record), buf.end()),
                  std::vector<std::uint8_t>(sizeof(Record), kSentinel))
            << "written past two records";
        Record r[2];
        // Copied out rather than cast, as the byte buffer holds no objects of the record type.
        std::memcpy(r, buf.data(), sizeof r);
        EXPECT_EQ(r[0].pkContext, h);
        // A stride that differs from the struct's size would put the second handle in the wrong
        // place.
        EXPECT_EQ(r[1].pkContext, h);
        // Returned as raw bytes so that the caller can look at the padding, which no struct member
        // exposes.
        return std::vector<std::uint8_t>(buf.begin(), buf.begin() + 2 * sizeof(Record));
    };
    auto x = fetchTwo(PK_CONTEXT | PK_X, ContextX{});
    ContextX cx[2];
    std::memcpy(cx, x.data(), sizeof cx);
    EXPECT_EQ(cx[0].pkX, 511);
    EXPECT_EQ(cx[1].pkX, 0);
    if (sizeof(HCTX) == 8) {
        // The handle and pkX end at byte 12 of a 16-byte record, so the padding lies at 12 to 15,
        // and at 28 to 31 in the second one.
        EXPECT_EQ(std::vector<std::uint8_t>(x.begin() + 12, x.begin() + 16),
                  std::vector<std::uint8_t>(4, 0));
        EXPECT_EQ(std::vector<std::uint8_t>(x.begin() + 28, x.begin() + 32),
                  std::vector<std::uint8_t>(4, 0));
    }
    fetchTwo(PK_CONTEXT | PK_ORIENTATION, ContextOrientation{});
    auto tx = fetchTwo(PK_CONTEXT | PK_TIME | PK_X, ContextTimeX{});
    ContextTimeX ctx[2];
    std::memcpy(ctx, tx.data(), sizeof ctx);
    EXPECT_EQ(ctx[0].pkTime, 500u);
    EXPECT_EQ(ctx[1].pkTime, 501u);
    EXPECT_EQ(ctx[1].pkX, 0);
    EXPECT_EQ(PacketQueue().Count(), 0);
}

// Rotation is not measured, but it has its place: an application's record
// with pkRotation is the stride of a multi-packet read.
TEST_F(PacketsTest, RotationTakesItsTwelveZeroBytesInEveryPacket) {
    struct XYRotation {
        LONG pkX;
        LONG pkY;
        ROTATION pkRotation;
    };
    struct ContextTimeSerialRotation {
        HCTX pkContext;
        DWORD pkTime;
        UINT pkSerialNumber;
        ROTATION pkRotation;
    };
    static_assert(sizeof(XYRotation) == 20);
    // In a 64-bit build 8 + 4 + 4 + 12 = 28 rounds up to 32. XYRotation has no handle and stays at
    // 20 in both builds.
    static_assert(sizeof(ContextTimeSerialRotation) == (sizeof(HCTX) == 8 ? 32 : 24));
    auto readThree = [&](WTPKT pktData, auto sample) {
        using Record = decltype(sample);
        m_ctx.lcPktData = pktData;
        Queue(0, 0, 5, 100);
        Queue(-2037, 1207, 6, 101);
        // Three points at distinct places make a wrong stride visible: this one maps to the far
        // corner, (1024, 768).
        Queue(2038, -1207, 0, 102);
        // One spare record at the end catches writes past the third.
        std::vector<std::uint8_t> buf(4 * sizeof(Record), kSentinel);
        EXPECT_EQ(WTPacketsGet(Handle(0x77), 3, buf.data()), 3);
        EXPECT_EQ(std::vector<std::uint8_t>(buf.begin() + 3 * sizeof(Record), buf.end()),
                  std::vector<std::uint8_t>(sizeof(Record), kSentinel))
            << "written past three records";
        std::vector<Record> r(3);
        std::memcpy(r.data(), buf.data(), 3 * sizeof(Record));
        for (const Record& p : r) {
            EXPECT_EQ(p.pkRotation.roPitch, 0);
            EXPECT_EQ(p.pkRotation.roRoll, 0);
            EXPECT_EQ(p.pkRotation.roYaw, 0);
        }
        return r;
    };
    const auto xy = readThree(PK_X | PK_Y | PK_ROTATION, XYRotation{});
    EXPECT_EQ(xy[0].pkX, 511);
    EXPECT_EQ(xy[0].pkY, 385);
    EXPECT_EQ(xy[1].pkX, 0);
    EXPECT_EQ(xy[1].pkY, 1);
    EXPECT_EQ(xy[2].pkX, 1024);
    EXPECT_EQ(xy[2].pkY, 768);
    const auto all = readThree(PK_CONTEXT | PK_TIME | PK_SERIAL_NUMBER | PK_ROTATION,
                               ContextTimeSerialRotation{});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].pkContext, Handle(0x77));
        EXPECT_EQ(all[i].pkTime, 100u + static_cast<DWORD>(i));
        // The serial does not count up; it is 1 in each packet.
        EXPECT_EQ(all[i].pkSerialNumber, 1u);
    }
    EXPECT_EQ(PacketQueue().Count(), 0);
}

TEST_F(PacketsTest, CountsTakeOldestPointsFirst) {
    m_ctx.lcPktData = PK_TIME;
    Queue(0, 0, 1, 10);
    Queue(0, 0, 1, 20);
    Queue(0, 0, 1, 30);
    DWORD times[4] = {};
    // The null handle is accepted: what is fetched depends on the count and the queue, not on the
    // handle.
    EXPECT_EQ(WTPacketsGet(nullptr, 2, times), 2);
    EXPECT_EQ(times[0], 10u);
    EXPECT_EQ(times[1], 20u);
    EXPECT_EQ(PacketQueue().Count(), 1);
    // With one point left, a request for two returns one, and the next request returns 0.
    EXPECT_EQ(WTPacketsGet(nullptr, 2, times), 1);
    EXPECT_EQ(times[0], 30u);
    EXPECT_EQ(WTPacketsGet(nullptr, 2, times), 0);
}

TEST_F(PacketsTest, RefusalsLeaveTheQueueUntouched) {
    Queue(0, 0, 1, 10);
    // Recognisable contents, so that a refused call that writes anyway is noticed.
    DWORD buf[4] = {1, 2, 3, 4};
    // A null buffer, a zero count and negative counts are each refused before a point is removed,
    // so the count below is still 1.
    EXPECT_EQ(WTPacketsGet(nullptr, 5, nullptr), 0);
    EXPECT_EQ(WTPacketsGet(nullptr, 0, buf), 0);
    EXPECT_EQ(WTPacketsGet(nullptr, -1, buf), 0);
    EXPECT_EQ(WTPacketsGet(nullptr, INT32_MIN, buf), 0);
    EXPECT_EQ(WTPacket(nullptr, 0, nullptr), 0);
    EXPECT_EQ(buf[0], 1u);
    EXPECT_EQ(PacketQueue().Count(), 1);
    // Before any context was opened there is no layout to write.
    m_context.reset();
    m_driver.reset();
    // The new driver has had no context opened, so even a valid buffer and count give 0 and leave
    // buf alone.
    m_driver.emplace();
    EXPECT_EQ(WTPacketsGet(nullptr, 5, buf), 0);
    EXPECT_EQ(WTPacket(nullptr, 1, buf), 0);
    EXPECT_EQ(buf[0], 1u);
}

TEST_F(PacketsTest, EmptyPktDataStillRemovesPoints) {
    m_ctx.lcPktData = 0;
    for (int i = 0; i < 4; ++i) Queue(0, 0, 1, i);
    std::uint8_t buf[8];
    std::memset(buf, kSentinel, sizeof buf);
    // Three packets of zero bytes are reported and three of the four points are gone, though buf
    // keeps its fill.
    EXPECT_EQ(WTPacketsGet(nullptr, 3, buf), 3);
    EXPECT_EQ(PacketQueue().Count(), 1);
    for (std::uint8_t b : buf) EXPECT_EQ(b, kSentinel);
}

TEST_F(PacketsTest, ButtonsAndPressureFollowTheWidth) {
    m_ctx.lcPktData = PK_BUTTONS | PK_NORMAL_PRESSURE;
    // Zero is the only width that means no buttons; 0xFFFF checks that pressure uses all 16 bits
    // without scaling or sign extension.
    const std::uint16_t widths[] = {0, 1, 255, 0xFFFF};
    for (std::uint16_t w : widths) Queue(0, 0, w, 0);
    DWORD out[8] = {};
    ASSERT_EQ(WTPacketsGet(nullptr, 4, out), 4);
    for (int i = 0; i < 4; ++i) {
        // Two values per packet, buttons first because its bit is the lower one.
        EXPECT_EQ(out[2 * i], widths[i] ? 0xFFFFFFFFu : 0u) << widths[i];
        EXPECT_EQ(out[2 * i + 1], static_cast<DWORD>(widths[i]));
    }
}

TEST_F(PacketsTest, WTPacketIgnoresTheSerialAndTakesTheOldest) {
    m_ctx.lcPktData = PK_TIME | PK_SERIAL_NUMBER;
    Queue(0, 0, 1, 100);
    Queue(0, 0, 1, 200);
    Queue(0, 0, 1, 300);
    CApiTraceRecord trace;
    // None of these picks a point: although each packet reports serial 1, asking for 7 still
    // returns the oldest.
    const UINT serials[] = {7, 0, 1};
    const DWORD times[] = {100, 200, 300};
    for (int i = 0; i < 3; ++i) {
        DWORD pkt[2] = {};
        EXPECT_EQ(WTPacket(Handle(9), serials[i], pkt), 1);
        EXPECT_EQ(pkt[0], times[i]);
        EXPECT_EQ(pkt[1], 1u);
    }
    DWORD pkt[2];
    // The queue is empty by now, so the result is 0, but the call is traced all the same.
    EXPECT_EQ(WTPacket(Handle(9), 4, pkt), 0);
    const std::vector<std::string>& traced = trace.Names();
    // Fatal, because the two lines below index into the list.
    ASSERT_GE(traced.size(), 2u);
    EXPECT_EQ(traced[0], "WTPacket");
    EXPECT_EQ(traced[1], "WTPacketGets");
    // Four calls with two names each, the failed one included.
    EXPECT_EQ(traced.size(), 8u);
}

TEST_F(PacketsTest, MapsWithTheOpenContextWhateverTheHandle) {
    m_ctx.lcPktData = PK_CONTEXT | PK_X | PK_Y;
    m_ctx.lcOutOrgX = 100;
    // With the origin at 100 the output range is 1124 - 100 = 1024, so the expected values match
    // those of the fixture's own context.
    m_ctx.lcOutExtX = 1124;
    Queue(-2038, 0, 1, 0);
    struct {
        HCTX h;
        LONG x, y;
    } pkt{};
    static_assert(sizeof pkt == sizeof(HCTX) + 8 || sizeof(HCTX) == 8);
    // The handle is echoed into the packet, while the mapping still comes from the context the
    // fixture opened.
    const HCTX stale = Handle(0xBAD0);
    ASSERT_EQ(WTPacketsGet(stale, 1, &pkt), 1);
    EXPECT_EQ(pkt.h, stale);
    EXPECT_EQ(pkt.x, 0);  // just outside the range: no wild wrap
    EXPECT_EQ(pkt.y, 385);
}

TEST_F(PacketsTest, EveryPointArrivesOnceAndInOrderWhileTheWorkerAppends) {
    m_ctx.lcPktData = PK_TIME;
    // The layout is the context's before the first fetch.
    m_driver->Driver().Contexts().SetRecord(m_context, m_ctx);
    constexpr std::uint32_t kPoints = 20000;
    std::thread worker([this] {
        for (std::uint32_t t = 0; t < kPoints; ++t) Queue(0, 0, 1, t);
    });
    std::vector<DWORD> got;
    // Fits sixteen packets of one DWORD. Under the fixture's initial layout of PK_X and PK_Y a
    // packet takes 8 bytes and sixteen would need twice this space, which is why the record is set
    // before the thread starts.
    DWORD buf[16];
    while (got.size() < kPoints) {
        // Zero when the reader has caught up with the worker; the insert then adds nothing and the
        // loop asks again.
        const int n = WTPacketsGet(nullptr, 16, buf);
        got.insert(got.end(), buf, buf + n);
    }
    worker.join();
    // The times run from 0 without gaps, so a lost, repeated or reordered point shows as a
    // mismatch at its position.
    for (std::uint32_t t = 0; t < kPoints; ++t) ASSERT_EQ(got[t], t);
    EXPECT_EQ(PacketQueue().Count(), 0);
}

}  // namespace
