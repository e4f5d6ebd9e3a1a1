// The queue calls by serial number and by position, on points put on the
// queue directly: WTPacket, WTPacketsGet without a buffer, WTPacketsPeek,
// WTDataGet, WTDataPeek, WTQueuePacketsEx and WTQueuePackets. Standard
// answers from the queue; classic keeps its constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "unit/api/standard_queue_fixture.h"
#include "wintab/wintab_api.h"

namespace {

using Serials = std::vector<UINT>;

// lcPktData PK_STATUS | PK_SERIAL_NUMBER | PK_BUTTONS.
struct Packet {
    UINT status;
    UINT serial;
    DWORD buttons;
};
constexpr UINT kUnwritten = 0xA5A5A5A5u;
constexpr int kNoCount = -7;

class QueueCallsTest : public CStandardQueueFixture {
protected:
    void SetUp() override {
        CStandardQueueFixture::SetUp();
        m_ctx.lcPktData = PK_STATUS | PK_SERIAL_NUMBER | PK_BUTTONS;
        Sync();
        ClearBuffer();
    }
    // n points of pressure 10; serials 1 .. n on a fresh queue.
    void Queue(int n, std::uint16_t width = 10) {
        Sync();
        for (int i = 0; i < n; ++i) ASSERT_TRUE(PacketQueue().Append(new CLine(i, i, width)));
    }
    // The serials queued, from the calls themselves.
    static Serials Queued() {
        Packet all[64];
        const int n = WTPacketsPeek(s_h, 64, all);
        Serials out;
        for (int i = 0; i < n; ++i) out.push_back(all[i].serial);
        return out;
    }
    void ClearBuffer() {
        for (Packet& p : m_buf) p = {kUnwritten, kUnwritten, kUnwritten};
    }
    Serials Written(int n) const {
        Serials out;
        for (int i = 0; i < n; ++i) out.push_back(m_buf[i].serial);
        return out;
    }
    bool Untouched(int from = 0) const {
        for (int i = from; i < 8; ++i)
            if (m_buf[i].status != kUnwritten || m_buf[i].serial != kUnwritten) return false;
        return true;
    }
    Packet m_buf[8];
};

TEST_F(QueueCallsTest, PacketsCarryTheirSerial) {
    Queue(3);
    ASSERT_EQ(WTPacketsGet(s_h, 8, m_buf), 3);
    EXPECT_EQ(Written(3), (Serials{1, 2, 3}));
    Queue(1);
    ASSERT_EQ(WTPacketsGet(s_h, 8, m_buf), 1);
    EXPECT_EQ(m_buf[0].serial, 4u);
}

TEST_F(QueueCallsTest, WTPacketTakesThatSerialAndDropsTheOlderOnes) {
    Queue(5);
    EXPECT_EQ(WTPacket(s_h, 3, m_buf), 1);
    EXPECT_EQ(m_buf[0].serial, 3u);
    EXPECT_TRUE(Untouched(1));
    EXPECT_EQ(Queued(), (Serials{4, 5}));
    // Older than the head (gone), newer than the tail, never given: FALSE,
    // nothing written, nothing taken.
    for (UINT s : {3u, 1u, 6u, 0u, 0xFFFFFFFFu}) {
        ClearBuffer();
        EXPECT_EQ(WTPacket(s_h, s, m_buf), 0) << s;
        EXPECT_TRUE(Untouched()) << s;
        EXPECT_EQ(Queued(), (Serials{4, 5})) << s;
    }
    EXPECT_EQ(WTPacket(s_h, 4, m_buf), 1);
    EXPECT_EQ(m_buf[0].serial, 4u);
    EXPECT_EQ(Queued(), (Serials{5}));
}

TEST_F(QueueCallsTest, WTPacketWithoutABufferDropsThroughTheSerial) {
    Queue(4);
    EXPECT_EQ(WTPacket(s_h, 2, nullptr), 1);
    EXPECT_EQ(Queued(), (Serials{3, 4}));
    EXPECT_EQ(WTPacket(s_h, 2, nullptr), 0);
    EXPECT_EQ(Queued(), (Serials{3, 4}));
}

TEST_F(QueueCallsTest, WTPacketsGetWithoutABufferFlushesUpToTheCount) {
    Queue(5);
    EXPECT_EQ(WTPacketsGet(s_h, 2, nullptr), 2);
    EXPECT_EQ(Queued(), (Serials{3, 4, 5}));
    EXPECT_EQ(WTPacketsGet(s_h, 0, nullptr), 0);
    EXPECT_EQ(WTPacketsGet(s_h, -1, nullptr), 0);
    EXPECT_EQ(Queued(), (Serials{3, 4, 5}));
    EXPECT_EQ(WTPacketsGet(s_h, 10, nullptr), 3);
    EXPECT_EQ(PacketQueue().Count(), 0);
    EXPECT_EQ(WTPacketsGet(s_h, 10, nullptr), 0);
}

TEST_F(QueueCallsTest, PeekCopiesWithoutTaking) {
    Queue(3);
    EXPECT_EQ(WTPacketsPeek(s_h, 2, m_buf), 2);
    EXPECT_EQ(Written(2), (Serials{1, 2}));
    EXPECT_TRUE(Untouched(2));
    EXPECT_EQ(PacketQueue().Count(), 3);
    EXPECT_EQ(WTPacketsPeek(s_h, 8, nullptr), 3);  // how many a get would take
    ClearBuffer();
    EXPECT_EQ(WTPacketsPeek(s_h, 0, m_buf), 0);
    EXPECT_EQ(WTPacketsPeek(s_h, -5, m_buf), 0);
    EXPECT_TRUE(Untouched());
    // A get then delivers the very packets the peek showed.
    Packet peeked[3], got[3];
    ASSERT_EQ(WTPacketsPeek(s_h, 3, peeked), 3);
    ASSERT_EQ(WTPacketsGet(s_h, 3, got), 3);
    EXPECT_EQ(std::memcmp(peeked, got, sizeof got), 0);
}

TEST_F(QueueCallsTest, PeekLeavesTheOverflowAndTheButtonStateToTheGet) {
    m_ctx.lcPktMode = PK_BUTTONS;  // relative: the change from the packet before
    ASSERT_TRUE(PacketQueue().SetSize(2));
    Queue(2);
    EXPECT_FALSE(PacketQueue().Append(new CLine(0, 0, 10)));  // dropped: the queue is full
    const DWORD down = static_cast<DWORD>(TBN_DOWN) << 16;
    for (int i = 0; i < 2; ++i) {
        ClearBuffer();
        ASSERT_EQ(WTPacketsPeek(s_h, 2, m_buf), 2);
        EXPECT_EQ(m_buf[0].status, TPS_QUEUE_ERR);
        EXPECT_EQ(m_buf[1].status, 0u);
        EXPECT_EQ(m_buf[0].buttons, down);
        EXPECT_EQ(m_buf[1].buttons, 0u);
    }
    ClearBuffer();
    ASSERT_EQ(WTPacketsGet(s_h, 2, m_buf), 2);
    EXPECT_EQ(m_buf[0].status, TPS_QUEUE_ERR);
    EXPECT_EQ(m_buf[0].buttons, down);
    EXPECT_EQ(m_buf[1].buttons, 0u);
    Queue(1);
    ASSERT_EQ(WTPacketsPeek(s_h, 1, m_buf), 1);
    EXPECT_EQ(m_buf[0].status, 0u);   // said once
    EXPECT_EQ(m_buf[0].buttons, 0u);  // the tip was down in the last packet got
}

TEST_F(QueueCallsTest, DataCallsTakeTheSerialsFromBeginToEnd) {
    const struct {
        UINT begin, end;
        int max;
        int found;
        Serials copied;
    } cases[] = {
        {1, 6, 8, 6, {1, 2, 3, 4, 5, 6}},
        {2, 4, 8, 3, {2, 3, 4}},
        {5, 5, 8, 1, {5}},
        {1, 6, 2, 6, {1, 2}},  // at most max, the oldest
        {3, 6, 0, 4, {}},      // counted, nothing copied
        {3, 6, -1, 4, {}},
        {0, 2, 8, 2, {1, 2}},  // the range may stick out of the queue
        {5, 400, 8, 2, {5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << " max " << c.max);
        for (bool get : {false, true}) {
            SCOPED_TRACE(get ? "WTDataGet" : "WTDataPeek");
            Reopen();  // a new queue: serials from 1 again
            Queue(6);
            ClearBuffer();
            int n = kNoCount;
            auto call = get ? &WTDataGet : &WTDataPeek;
            EXPECT_EQ(call(s_h, c.begin, c.end, c.max, m_buf, &n), c.found);
            EXPECT_EQ(n, static_cast<int>(c.copied.size()));
            EXPECT_EQ(Written(n), c.copied);
            EXPECT_TRUE(Untouched(n));
            Serials left;
            for (UINT s = 1; s <= 6; ++s)
                if (!get || std::find(c.copied.begin(), c.copied.end(), s) == c.copied.end())
                    left.push_back(s);
            EXPECT_EQ(Queued(), left);
        }
    }
}

TEST_F(QueueCallsTest, DataCallsThatFindNothingWriteNothing) {
    Queue(4);
    WTPacket(s_h, 2, nullptr);  // 3 and 4 stay
    const struct {
        UINT begin, end;
    } ranges[] = {{4, 3}, {1, 2}, {5, 9}, {0xFFFFFFF0u, 0}, {0x80000000u, 3}};
    for (auto r : ranges) {
        for (auto call : {&WTDataGet, &WTDataPeek}) {
            int n = kNoCount;
            EXPECT_EQ(call(s_h, r.begin, r.end, 8, m_buf, &n), 0) << r.begin << ".." << r.end;
            EXPECT_EQ(n, kNoCount);
            EXPECT_TRUE(Untouched());
            EXPECT_EQ(Queued(), (Serials{3, 4}));
        }
    }
    // Without a buffer nothing is copied or taken; the count is still told.
    int n = kNoCount;
    EXPECT_EQ(WTDataGet(s_h, 3, 4, 8, nullptr, &n), 2);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Queued(), (Serials{3, 4}));
    // A caller that does not want the count gets the packets all the same.
    EXPECT_EQ(WTDataGet(s_h, 3, 3, 8, m_buf, nullptr), 1);
    EXPECT_EQ(m_buf[0].serial, 3u);
    EXPECT_EQ(Queued(), (Serials{4}));
}

TEST_F(QueueCallsTest, ATakenRangeLeavesTheOlderPacketsQueued) {
    Queue(5);
    int n = 0;
    ASSERT_EQ(WTDataGet(s_h, 2, 3, 8, m_buf, &n), 2);
    EXPECT_EQ(Queued(), (Serials{1, 4, 5}));
    UINT oldest = 0, newest = 0;
    ASSERT_EQ(WTQueuePacketsEx(s_h, &oldest, &newest), 1);
    EXPECT_EQ(oldest, 1u);
    EXPECT_EQ(newest, 5u);
    ASSERT_EQ(WTPacketsGet(s_h, 8, m_buf), 3);
    EXPECT_EQ(Written(3), (Serials{1, 4, 5}));
}

TEST_F(QueueCallsTest, QueuePacketsExGivesTheOldestAndNewestSerial) {
    UINT oldest = kUnwritten, newest = kUnwritten;
    EXPECT_EQ(WTQueuePacketsEx(s_h, &oldest, &newest), 0);
    EXPECT_EQ(oldest, kUnwritten);
    EXPECT_EQ(newest, kUnwritten);
    EXPECT_EQ(WTQueuePackets(s_h), 0u);
    Queue(3);
    ASSERT_EQ(WTQueuePacketsEx(s_h, &oldest, &newest), 1);
    EXPECT_EQ(oldest, 1u);
    EXPECT_EQ(newest, 3u);
    EXPECT_EQ(WTQueuePackets(s_h), 0x00030001u);
    EXPECT_EQ(WTQueuePacketsEx(s_h, nullptr, nullptr), 1);
    WTPacket(s_h, 2, nullptr);
    ASSERT_EQ(WTQueuePacketsEx(s_h, &oldest, &newest), 1);
    EXPECT_EQ(oldest, 3u);
    EXPECT_EQ(newest, 3u);
    WTPacketsGet(s_h, 1, nullptr);
    EXPECT_EQ(WTQueuePacketsEx(s_h, &oldest, &newest), 0);
    EXPECT_EQ(oldest, 3u);
}

TEST_F(QueueCallsTest, QueuePacketsKeepsTheLowWordsOfTheSerials) {
    // Serials that pass 0xFFFF.
    for (int i = 1; i < 0xFFFF; ++i) {
        PacketQueue().Append(new CLine(0, 0, 1));
        PacketQueue().DropHead(1);
    }
    Queue(3);  // serials 0xFFFF, 0x10000, 0x10001
    UINT oldest = 0, newest = 0;
    ASSERT_EQ(WTQueuePacketsEx(s_h, &oldest, &newest), 1);
    EXPECT_EQ(oldest, 0xFFFFu);
    EXPECT_EQ(newest, 0x10001u);
    EXPECT_EQ(WTQueuePackets(s_h), 0x0001FFFFu);
}

TEST_F(QueueCallsTest, NothingBeforeAnyContextWasOpened) {
    Queue(3);
    CPacketQueue& queue = PacketQueue();
    // A standard call names its context by its handle: a closed one's
    // finds nothing, nor does none at all.
    const ContextRef held = m_context;
    CloseContext();
    EXPECT_EQ(WTPacket(nullptr, 1, m_buf), 0);
    int n = kNoCount;
    EXPECT_EQ(WTPacket(s_h, 1, m_buf), 0);
    EXPECT_EQ(WTPacket(s_h, 1, nullptr), 0);
    EXPECT_EQ(WTPacketsGet(s_h, 3, nullptr), 0);
    EXPECT_EQ(WTPacketsPeek(s_h, 3, m_buf), 0);
    EXPECT_EQ(WTDataGet(s_h, 1, 3, 3, m_buf, &n), 0);
    EXPECT_EQ(WTDataPeek(s_h, 1, 3, 3, m_buf, &n), 0);
    EXPECT_EQ(n, kNoCount);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(queue.Count(), 3);
}

// Classic keeps what it always answered, with a context open and packets
// queued: the peek and serial calls answer 0 and write nothing, WTPacket
// takes the oldest whatever the serial, a get without a buffer takes none.
TEST_F(QueueCallsTest, ClassicKeepsItsAnswers) {
    Reopen(ClassicPolicy());
    Queue(3);
    int n = kNoCount;
    UINT oldest = kUnwritten, newest = kUnwritten;
    EXPECT_EQ(WTPacketsPeek(s_h, 3, m_buf), 0);
    EXPECT_EQ(WTDataGet(s_h, 1, 3, 3, m_buf, &n), 0);
    EXPECT_EQ(WTDataPeek(s_h, 1, 3, 3, m_buf, &n), 0);
    EXPECT_EQ(WTQueuePackets(s_h), 0u);
    EXPECT_EQ(WTQueuePacketsEx(s_h, &oldest, &newest), 0);
    EXPECT_EQ(WTPacketsGet(s_h, 3, nullptr), 0);
    EXPECT_EQ(WTPacket(s_h, 1, nullptr), 0);
    EXPECT_EQ(n, kNoCount);
    EXPECT_EQ(oldest, kUnwritten);
    EXPECT_EQ(newest, kUnwritten);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(PacketQueue().Count(), 3);
    EXPECT_EQ(WTPacket(s_h, 3, m_buf), 1);
    EXPECT_EQ(m_buf[0].serial, 1u);  // every classic packet says 1
    EXPECT_EQ(WTPacket(s_h, 99, m_buf), 1);
    EXPECT_EQ(PacketQueue().Count(), 1);
}

}  // namespace
