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

}  // namespace
