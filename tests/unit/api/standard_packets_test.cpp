// Packets while the standard profile answers: the pen is cursor 1, its tip
// is button 0 (absolute or relative), the end of a stroke says the pen left,
// and the output rectangle is the standard one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/fetch_packet.h"
#include "core/line_list.h"
#include "unit/api/standard_queue_fixture.h"
#include "wintab/wintab_api.h"

namespace {

struct Packet {
    UINT status;
    UINT cursor;
    DWORD buttons;
    LONG x;
    LONG y;
    UINT pressure;
};

class StandardPacketsTest : public CStandardQueueFixture {
protected:
    void SetUp() override {
        CStandardQueueFixture::SetUp();
        m_ctx.lcPktData = PK_STATUS | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
        m_ctx.lcOutOrgX = 20;
        m_ctx.lcOutExtX = 4075;
        m_ctx.lcOutExtY = -2415;
        Sync();
    }
    // One stroke of widths, each point queued and fetched.
    std::vector<Packet> Deliver(const std::vector<std::uint16_t>& widths) {
        Sync();
        for (std::uint16_t w : widths) PacketQueue().Append(new CLine(-1000, -1000, w));
        std::vector<Packet> out(widths.size() + 1);
        out.resize(
            static_cast<std::size_t>(WTPacketsGet(s_h, static_cast<int>(out.size()), out.data())));
        return out;
    }
};

TEST_F(StandardPacketsTest, ThePenIsCursorOneWithItsTipAsButtonZero) {
    const auto p = Deliver({40, 255, 0});
    ASSERT_EQ(p.size(), 3u);
    for (const Packet& k : p) EXPECT_EQ(k.cursor, 1u);
    EXPECT_EQ(p[0].buttons, 1u);
    EXPECT_EQ(p[1].buttons, 1u);
    EXPECT_EQ(p[2].buttons, 0u);
    EXPECT_EQ(p[0].status, 0u);
    EXPECT_EQ(p[2].status, TPS_PROXIMITY);  // the point that ends the stroke
    EXPECT_EQ(p[1].pressure, 255u);
    // Screen orientation: the pad's top left near the origin.
    EXPECT_EQ(p[0].x, 20 + 1037);
    EXPECT_EQ(p[0].y, 207);
}

TEST_F(StandardPacketsTest, RelativeButtonsReportTheChange) {
    m_ctx.lcPktMode = PK_BUTTONS;
    const DWORD down = static_cast<DWORD>(TBN_DOWN) << 16, up = static_cast<DWORD>(TBN_UP) << 16;
    std::vector<DWORD> got;
    for (const Packet& k : Deliver({10, 20, 30, 0, 10, 0})) got.push_back(k.buttons);
    EXPECT_EQ(got, (std::vector<DWORD>{down, 0, 0, up, down, up}));
    // A new context starts with the tip up.
    Reopen();
    std::uint32_t serial = 0;
    ASSERT_TRUE(PacketQueue().Append(new CLine(0, 0, 5), &serial));
    Packet k{};
    ASSERT_EQ(WTPacket(s_h, serial, &k), 1);
    EXPECT_EQ(k.buttons, down);
}

// A record declared with pkRotation (as one built from the full set of
// packet fields is): every packet of one read at its own record.
TEST_F(StandardPacketsTest, RotationKeepsEachPacketAtItsRecord) {
    struct WithRotation {
        Packet p;
        ROTATION rotation;
    };
    m_ctx.lcPktData |= PK_ROTATION;
    Sync();
    for (std::uint16_t w : {30, 60, 0}) PacketQueue().Append(new CLine(-1000, -1000, w));
    std::vector<WithRotation> out(4);
    std::memset(out.data(), 0xA5, out.size() * sizeof(WithRotation));
    ASSERT_EQ(WTPacketsGet(s_h, 4, out.data()), 3);
    const UINT pressures[] = {30, 60, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].p.cursor, 1u);
        EXPECT_EQ(out[i].p.x, 20 + 1037);
        EXPECT_EQ(out[i].p.y, 207);
        EXPECT_EQ(out[i].p.pressure, pressures[i]);
        EXPECT_EQ(out[i].rotation.roPitch, 0);
        EXPECT_EQ(out[i].rotation.roRoll, 0);
        EXPECT_EQ(out[i].rotation.roYaw, 0);
    }
    EXPECT_EQ(out[2].p.status, TPS_PROXIMITY);
    EXPECT_EQ(out[3].p.cursor, 0xA5A5A5A5u);  // nothing past the third
}

TEST_F(StandardPacketsTest, ClassicPacketsAreUnchanged) {
    Reopen(ClassicPolicy());
    const auto p = Deliver({40, 0});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].cursor, 0u);
    EXPECT_EQ(p[0].buttons, 0xFFFFFFFFu);
    EXPECT_EQ(p[1].status, 0u);
    // The classic mapping: the origin is not added, the negative extent is
    // mirrored within 0 .. |extent|.
    EXPECT_EQ(p[0].x, (-1000 + 2037) * 4055 / 4075);
    EXPECT_EQ(p[0].y, (-1000 + 1207) * 2415 / 2415);
}

// A point as the pad gives it: device position, pressure, time stamp.
struct Point {
    LONG x;
    LONG y;
    std::uint16_t width;
    DWORD time;
};

class ChangedPacketsTest : public StandardPacketsTest {
protected:
    static void QueuePoints(const std::vector<Point>& points) {
        for (const Point& p : points) {
            auto* line = new CLine(p.x, p.y, p.width);
            line->m_time = p.time;
            PacketQueue().Append(line);
        }
    }
    // The context's packets for the points, queued at once, fetched with
    // WTPacketsGet in the layout T.
    template <class T>
    static std::vector<T> Fetch(const std::vector<Point>& points) {
        QueuePoints(points);
        std::vector<T> out(points.size() + 1);
        out.resize(
            static_cast<std::size_t>(WTPacketsGet(s_h, static_cast<int>(out.size()), out.data())));
        return out;
    }
};

TEST_F(ChangedPacketsTest, PkChangedHoldsTheFieldsThatChangedSinceThePacketBefore) {
    struct Changed {
        WTPKT changed;
    };
    constexpr WTPKT kMoved = PK_TIME | PK_SERIAL_NUMBER;  // every point has its own
    constexpr WTPKT kTip = PK_STATUS | PK_BUTTONS | PK_NORMAL_PRESSURE;
    const std::vector<Point> points = {
        {0, 0, 50, 10}, {0, 0, 50, 12}, {5, 0, 50, 14},  {5, 3, 60, 14},
        {5, 3, 0, 16},  {5, 3, 40, 20}, {-7, 3, 40, 22},
    };
    const struct {
        const char* name;
        WTPKT pktData;  // with PK_CHANGED
        std::vector<WTPKT> want;
    } cases[] = {
        {"every field the pen changes",
         PK_STATUS | PK_TIME | PK_SERIAL_NUMBER | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE,
         {kMoved | kTip | PK_X | PK_Y, kMoved, kMoved | PK_X,
          PK_SERIAL_NUMBER | PK_Y | PK_NORMAL_PRESSURE, kMoved | kTip, kMoved | kTip,
          kMoved | PK_X}},
        {"only the fields in the packet", PK_X, {PK_X, 0, PK_X, 0, 0, 0, PK_X}},
        {"fields that never change",
         PK_CONTEXT | PK_CURSOR | PK_Z | PK_ORIENTATION,
         {PK_CURSOR | PK_Z | PK_ORIENTATION, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ctx.lcPktData = PK_CHANGED | c.pktData;
        Reopen();
        // pkChanged follows pkContext, pkStatus and pkTime.
        std::vector<WTPKT> got;
        const std::size_t at = (c.pktData & PK_CONTEXT ? sizeof(HCTX) : 0) +
                               (c.pktData & PK_STATUS ? 4 : 0) + (c.pktData & PK_TIME ? 4 : 0);
        const std::size_t size = PacketSize(m_ctx.lcPktData);
        std::vector<BYTE> buf(size * (points.size() + 1));
        QueuePoints(points);
        ASSERT_EQ(WTPacketsGet(s_h, static_cast<int>(points.size()), buf.data()),
                  static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            WTPKT changed;
            std::memcpy(&changed, buf.data() + i * size + at, sizeof changed);
            got.push_back(changed);
        }
        EXPECT_EQ(got, c.want);
    }
    // The classic profile reports no changes.
    m_ctx.lcPktData = PK_CHANGED;
    Reopen(ClassicPolicy());
    const auto classic = Fetch<Changed>(points);
    ASSERT_EQ(classic.size(), points.size());
    for (const Changed& k : classic) EXPECT_EQ(k.changed, 0u);
}

// What a peek shows is what the get then gives; a packet taken by serial is
// compared with the packet handed out before it, past those it removed.
TEST_F(ChangedPacketsTest, APeekShowsWhatTheGetGivesAndSkippedPacketsDoNotCount) {
    struct Rel {
        WTPKT changed;
        LONG x;
    };
    m_ctx.lcPktData = PK_CHANGED | PK_X;
    m_ctx.lcPktMode = PK_X;
    Reopen();
    std::uint32_t serials[4] = {};
    const LONG xs[] = {0, 10, 30, 30};
    for (int i = 0; i < 4; ++i) PacketQueue().Append(new CLine(xs[i], 0, 50), &serials[i]);
    Rel peeked[4] = {}, again[4] = {}, got[4] = {};
    ASSERT_EQ(WTPacketsPeek(s_h, 2, peeked), 2);
    ASSERT_EQ(WTPacketsPeek(s_h, 2, again), 2);
    ASSERT_EQ(WTPacketsGet(s_h, 1, got), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(peeked[i].changed, again[i].changed) << i;
        EXPECT_EQ(peeked[i].x, again[i].x) << i;
    }
    EXPECT_EQ(got[0].changed, peeked[0].changed);
    EXPECT_EQ(got[0].x, 0);
    EXPECT_EQ(peeked[1].x, 10);
    // The packet of 10 is removed unseen: the one of 30 moved 30 since the
    // last one handed out.
    Rel third{};
    ASSERT_EQ(WTPacket(s_h, serials[2], &third), 1);
    EXPECT_EQ(third.x, 30);
    EXPECT_EQ(third.changed, PK_X);
    ASSERT_EQ(WTPacket(s_h, serials[3], &third), 1);
    EXPECT_EQ(third.x, 0);
    EXPECT_EQ(third.changed, 0u);
}

TEST_F(ChangedPacketsTest, RelativeFieldsAreTheChangeSinceThePacketBefore) {
    struct Rel {
        DWORD buttons;
        LONG x;
        LONG y;
        UINT pressure;
    };
    const std::vector<Point> points = {{0, 0, 50, 0}, {4, -2, 70, 0}, {4, -2, 30, 0}, {9, 1, 0, 0}};
    const LONG absX[] = {20 + 2037, 20 + 2041, 20 + 2041, 20 + 2046};  // mapped, as the
    const LONG absY[] = {1207, 1205, 1205, 1208};                      // fixture's output
    const UINT absP[] = {50, 70, 30, 0};
    const auto fall = [](int n) { return static_cast<UINT>(n); };
    const struct {
        const char* name;
        WTPKT pktMode;
        std::vector<LONG> x, y;
        std::vector<UINT> pressure;
    } cases[] = {
        {"position and pressure",
         PK_X | PK_Y | PK_NORMAL_PRESSURE,
         {0, 4, 0, 5},
         {0, -2, 0, 3},
         {50, 20, fall(-40), fall(-30)}},
        {"X alone", PK_X, {0, 4, 0, 5}, {absY, absY + 4}, {absP, absP + 4}},
        {"pressure alone",
         PK_NORMAL_PRESSURE,
         {absX, absX + 4},
         {absY, absY + 4},
         {50, 20, fall(-40), fall(-30)}},
        {"none", 0, {absX, absX + 4}, {absY, absY + 4}, {absP, absP + 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ctx.lcPktData = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
        m_ctx.lcPktMode = c.pktMode;
        Reopen();
        const auto got = Fetch<Rel>(points);
        ASSERT_EQ(got.size(), points.size());
        std::vector<LONG> x, y;
        std::vector<UINT> pressure;
        for (const Rel& k : got) {
            x.push_back(k.x);
            y.push_back(k.y);
            pressure.push_back(k.pressure);
        }
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(pressure, c.pressure);
        EXPECT_EQ(got[0].buttons, 1u);  // buttons stay absolute
        EXPECT_EQ(got[3].buttons, 0u);
    }
    // The classic profile gives absolute values whatever lcPktMode says.
    m_ctx.lcPktMode = PK_X | PK_Y | PK_NORMAL_PRESSURE;
    Reopen(ClassicPolicy());
    const auto classic = Fetch<Rel>(points);
    ASSERT_EQ(classic.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(classic[i].pressure, absP[i]) << i;
        EXPECT_EQ(classic[i].x, (points[i].x + 2037) * 4055 / 4075) << i;
    }
}

}  // namespace
