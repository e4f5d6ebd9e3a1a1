// Several standard contexts in one process against the loaded driver on the
// scripted line: their own handles and messages, the overlap order and the
// routing of strokes, enabling without closing the port, messages as asked
// for, the live status, save and restore, handles that are refused, and a
// classic context that keeps its profile when the process turns standard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/context_save.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "unit/acquisition/worker_frames.h"
#include "wintab/wintab_api.h"

namespace {

DriverSettings Standard() {
    DriverSettings s;
    s.compatibility = "standard";
    return s;
}

// A standard client's context: the default numbering, messages asked for,
// the whole pad as its input area.
LOGCONTEXTA Client(UINT options = CXO_MESSAGES) {
    LOGCONTEXTA c = CLoadedDriver::MakeContext(WT_DEFBASE);
    c.lcOptions = options;
    c.lcPktData = PK_X | PK_Y | PK_SERIAL_NUMBER | PK_NORMAL_PRESSURE;
    c.lcMoveMask = c.lcPktData;
    c.lcInExtX = 4075;
    c.lcInExtY = 2415;
    c.lcOutExtX = 4075;
    c.lcOutExtY = 2415;
    return c;
}

// The fields in ascending bit order.
struct Pkt {
    UINT serial;
    LONG x;
    LONG y;
    UINT pressure;
};
static_assert(sizeof(Pkt) == 16);

std::vector<Pkt> Take(HCTX h) {
    std::vector<Pkt> out(512);
    out.resize(static_cast<std::size_t>(WTPacketsGet(h, 512, out.data())));
    return out;
}

std::size_t CountOf(const std::vector<RecordedMessage>& messages, UINT msg, WPARAM w, LPARAM l) {
    return static_cast<std::size_t>(std::count_if(
        messages.begin(), messages.end(),
        [&](const RecordedMessage& m) { return m.msg == msg && m.wParam == w && m.lParam == l; }));
}

std::size_t CountMsg(const std::vector<RecordedMessage>& messages, UINT msg) {
    return static_cast<std::size_t>(std::count_if(
        messages.begin(), messages.end(), [&](const RecordedMessage& m) { return m.msg == msg; }));
}

// Waits until the context's owner has heard the pen leave n times.
bool LeftTimes(CLoadedDriver& d, HCTX h, std::size_t n) {
    return WaitUntil([&] {
        return CountOf(d.m_window.Messages(), WT_PROXIMITY, AsWParam(h), kProximityLeave) == n;
    });
}

UINT StatusOf(HCTX h) {
    LOGCONTEXTA got{};
    EXPECT_EQ(WTGetA(h, &got), 1);
    return got.lcStatus;
}

// A stroke of n pressing frames and a lift, one a millisecond, from the next
// millisecond on.
void Stroke(CLoadedDriver& d, int n, int x, int firstNumber) {
    std::vector<PenSample> samples;
    for (int i = 0; i < n; ++i) samples.push_back({x + i, 20, 50});
    samples.push_back({x + n, 20, 0});
    ScriptFrames(d.m_line, d.m_clock.NowMs() + 1, 1, samples, firstNumber);
}

TEST(StandardContexts, EachOpenHasItsOwnHandleAndMessagesAndCloseEndsOnlyIt) {
    CLoadedDriver d(Standard());
    LOGCONTEXTA c = Client();
    HCTX h1 = WTOpenA(d.Window(), &c, 1);
    HCTX h2 = WTOpenA(d.Window(), &c, 0);
    ASSERT_TRUE(h1 && h2);
    EXPECT_NE(h1, h2);
    const auto messages = d.m_window.Messages();
    EXPECT_EQ(CountOf(messages, WT_CTXOPEN, AsWParam(h1), CXS_ONTOP), 1u);
    EXPECT_EQ(CountOf(messages, WT_CTXOPEN, AsWParam(h2), CXS_ONTOP | CXS_DISABLED), 1u);
    // h1 is beneath the new one now, and told so.
    EXPECT_EQ(CountOf(messages, WT_CTXOVERLAP, AsWParam(h1), CXS_OBSCURED), 1u);
    EXPECT_EQ(StatusOf(h1), CXS_OBSCURED);

    d.m_window.Clear();
    EXPECT_EQ(WTClose(h2), 1);
    // The close tells the status it had: on top, disabled.
    EXPECT_EQ(CountOf(d.m_window.Messages(), WT_CTXCLOSE, AsWParam(h2), CXS_ONTOP | CXS_DISABLED),
              1u);
    EXPECT_EQ(StatusOf(h1), CXS_ONTOP);
    // The closed handle is refused, and nothing is sent for it.
    d.m_window.Clear();
    EXPECT_EQ(WTClose(h2), 0);
    EXPECT_EQ(d.m_window.Count(), 0u);
    EXPECT_EQ(WTClose(h1), 1);

    UINT n = 0;
    ASSERT_EQ(WTInfoA(WTI_INTERFACE, IFC_NCONTEXTS, &n), sizeof n);
    EXPECT_EQ(n, CContextTable::kCapacity);
    std::vector<HCTX> open;
    for (UINT i = 0; i < n; ++i) open.push_back(WTOpenA(d.Window(), &c, 0));
    EXPECT_EQ(std::count(open.begin(), open.end(), nullptr), 0);
    EXPECT_EQ(WTOpenA(d.Window(), &c, 0), nullptr);  // the table is full
    for (HCTX h : open) EXPECT_EQ(WTClose(h), 1);
}

// The top enabled context gets the strokes; after WTOverlap the other does.
TEST(StandardContexts, TheTopContextGetsTheStrokesAndWTOverlapChangesWhich) {
    CLoadedDriver d(Standard());
    LOGCONTEXTA c = Client();
    HCTX h1 = WTOpenA(d.Window(), &c, 1);
    HCTX h2 = WTOpenA(d.Window(), &c, 1);
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    d.m_line.SetIdleWaitMs(20);
    Stroke(d, 5, 100, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(WaitUntil([&] { return WTQueuePackets(h2) != 0; }));
    ASSERT_TRUE(LeftTimes(d, h2, 1));
    EXPECT_EQ(Take(h2).size(), 6u);
    EXPECT_EQ(Take(h1).size(), 0u);

    d.m_window.Clear();
    ASSERT_EQ(WTOverlap(h1, 1), 1);
    EXPECT_EQ(StatusOf(h1), CXS_ONTOP);
    EXPECT_EQ(StatusOf(h2), CXS_OBSCURED);
    const auto messages = d.m_window.Messages();
    EXPECT_EQ(CountOf(messages, WT_CTXOVERLAP, AsWParam(h1), CXS_ONTOP), 1u);
    EXPECT_EQ(CountOf(messages, WT_CTXOVERLAP, AsWParam(h2), CXS_OBSCURED), 1u);

    Stroke(d, 5, 300, 7);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(LeftTimes(d, h1, 1));
    const std::vector<Pkt> got = Take(h1);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].serial, 1u);  // h1's own serials
    EXPECT_EQ(Take(h2).size(), 0u);
    // Each WT_PACKET carries its packet's serial and its context.
    EXPECT_EQ(CountOf(d.m_window.Messages(), WT_PACKET, 6, AsLParam(h1)), 1u);
    // Moved to the bottom, h1 gives the strokes back to h2.
    ASSERT_EQ(WTOverlap(h1, 0), 1);
    EXPECT_EQ(StatusOf(h2), CXS_ONTOP);
    EXPECT_EQ(WTOverlap(reinterpret_cast<HCTX>(0x1234), 1), 0);
    WTClose(h1);
    WTClose(h2);
}

// Disabling and enabling change delivery only: the port stays open (the
// replay under Wine shows a stroke toggled under way arriving whole), and
// the port closes about 2 s after the last context is disabled.
TEST(StandardContexts, EnableAndDisableKeepThePortAndItClosesAfterALinger) {
    CLoadedDriver d(Standard());
    LOGCONTEXTA c = Client();
    HCTX h = WTOpenA(d.Window(), &c, 1);
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    d.m_line.SetIdleWaitMs(20);
    d.m_window.Clear();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(WTEnable(h, 0), 1);
        ASSERT_EQ(WTEnable(h, 1), 1);
    }
    EXPECT_TRUE(d.m_line.IsOpen());
    EXPECT_EQ(d.m_line.CountOps(ESerialOp::Open), 1u);
    EXPECT_EQ(d.m_line.CountOps(ESerialOp::Close), 0u);
    // Each change of state is told.
    const auto messages = d.m_window.Messages();
    EXPECT_EQ(CountOf(messages, WT_CTXUPDATE, AsWParam(h), CXS_DISABLED | CXS_ONTOP), 20u);
    EXPECT_EQ(CountOf(messages, WT_CTXUPDATE, AsWParam(h), CXS_ONTOP), 20u);

    // A stroke after the toggles arrives whole.
    Stroke(d, 40, 100, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(LeftTimes(d, h, 1));
    EXPECT_EQ(Take(h).size(), 41u);

    const std::uint32_t disabledAt = d.m_clock.NowMs();
    ASSERT_EQ(WTEnable(h, 0), 1);
    ASSERT_TRUE(d.m_line.WaitForOp(ESerialOp::Close, 1));
    std::uint32_t closedAt = 0;
    for (const SerialCall& call : d.m_line.Calls())
        if (call.op == ESerialOp::Close) closedAt = call.timeMs;
    EXPECT_GE(closedAt - disabledAt, CDriver::kPortLingerMs);
    EXPECT_LE(closedAt - disabledAt, CDriver::kPortLingerMs + 200);
    EXPECT_EQ(d.m_clock.PeriodDepth(), 0);
    WTClose(h);
}

TEST(StandardContexts, PacketMessagesOnlyWhenAskedForAndPollingGetsEveryPacket) {
    CLoadedDriver d(Standard());
    LOGCONTEXTA c = Client(0);
    HCTX h = WTOpenA(d.Window(), &c, 1);
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    d.m_line.SetIdleWaitMs(20);
    Stroke(d, 7, 100, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(LeftTimes(d, h, 1));
    EXPECT_EQ(CountMsg(d.m_window.Messages(), WT_PACKET), 0u);
    EXPECT_EQ(Take(h).size(), 8u);
    WTClose(h);
}

// The pad goes (its port fails) and comes back: every owner hears both.
TEST(StandardContexts, InfoChangeWhenThePadGoesAndWhenItIsBack) {
    CLoadedDriver d(Standard());
    LOGCONTEXTA c = Client();
    HCTX h1 = WTOpenA(d.Window(), &c, 1);
    HCTX h2 = WTOpenA(d.Window(), &c, 0);
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    d.m_line.SetFailing(ESerialOp::ClearErrors);
    d.m_line.SetFailing(ESerialOp::Open);
    ASSERT_TRUE(WaitUntil([&] { return !d.m_line.IsOpen(); }));
    ASSERT_TRUE(WaitUntil([&] { return CountMsg(d.m_window.Messages(), WT_INFOCHANGE) == 2; }));
    EXPECT_EQ(CountOf(d.m_window.Messages(), WT_INFOCHANGE, 0, 0), 2u);
    d.m_line.SetFailing(ESerialOp::ClearErrors, false);
    d.m_line.SetFailing(ESerialOp::Open, false);
    ASSERT_TRUE(WaitUntil([&] { return CountMsg(d.m_window.Messages(), WT_INFOCHANGE) == 4; }));
    EXPECT_TRUE(d.m_line.IsOpen());
    WTClose(h1);
    WTClose(h2);
}

TEST(StandardContexts, StatusIsLiveAndSaveRestoresTheRecord) {
    CLoadedDriver d(Standard());
    LOGCONTEXTA a = Client(CXO_MESSAGES | CXO_SYSTEM);
    a.lcPktData = a.lcMoveMask = PK_X | PK_Y;
    a.lcPktRate = 400;  // the pad's rate, which the context is given whatever it asks
    LOGCONTEXTA b = Client();
    b.lcPktData = PK_TIME | PK_X;
    b.lcMoveMask = PK_X;
    HCTX ha = WTOpenA(d.Window(), &a, 1);
    HCTX hb = WTOpenA(d.Window(), &b, 1);
    DWORD status[8] = {};
    ASSERT_EQ(WTInfoA(WTI_STATUS, 0, status), sizeof status);
    EXPECT_EQ(status[STA_CONTEXTS - 1], 2u);
    EXPECT_EQ(status[STA_SYSCTXS - 1], 1u);
    EXPECT_EQ(status[STA_PKTDATA - 1], static_cast<DWORD>(PK_X | PK_Y | PK_TIME));
    EXPECT_EQ(status[STA_MANAGERS - 1], 0u);
    // The enabled system context's strokes move the system cursor; disabled,
    // none does.
    EXPECT_EQ(status[STA_SYSTEM - 1], 1u);
    ASSERT_TRUE(WTEnable(ha, 0));
    DWORD pointing = 7;
    ASSERT_EQ(WTInfoA(WTI_STATUS, STA_SYSTEM, &pointing), sizeof pointing);
    EXPECT_EQ(pointing, 0u);
    ASSERT_TRUE(WTEnable(ha, 1));

    // A second of points at a point a millisecond: the rate is measured.
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    d.m_line.SetIdleWaitMs(20);
    Stroke(d, 1300, -2000, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    DWORD rate = 0;
    ASSERT_EQ(WTInfoA(WTI_STATUS, STA_PKTRATE, &rate), sizeof rate);
    EXPECT_GT(rate, 500u);
    EXPECT_LT(rate, 1500u);

    UINT saveSize = 0;
    ASSERT_EQ(WTInfoA(WTI_INTERFACE, IFC_CTXSAVESIZE, &saveSize), sizeof saveSize);
    EXPECT_EQ(saveSize, kContextSaveSize);
    std::vector<BYTE> saved(saveSize + 8, 0xA5);
    ASSERT_EQ(WTSave(ha, saved.data()), 1);
    EXPECT_EQ(saved[saveSize], 0xA5);  // exactly the save size
    HCTX restored = WTRestore(d.Window(), saved.data(), 0);
    ASSERT_NE(restored, nullptr);
    LOGCONTEXTA got{};
    ASSERT_EQ(WTGetA(restored, &got), 1);
    got.lcStatus = a.lcStatus;
    EXPECT_EQ(std::memcmp(&got, &a, sizeof got), 0);
    const BYTE junk[kContextSaveSize] = {1, 2, 3};
    EXPECT_EQ(WTRestore(d.Window(), const_cast<BYTE*>(junk), 0), nullptr);

    WTClose(hb);
    ASSERT_EQ(WTInfoA(WTI_STATUS, STA_CONTEXTS, status), 4u);
    EXPECT_EQ(status[0], 2u);
    WTClose(ha);
    WTClose(restored);
    ASSERT_EQ(WTInfoA(WTI_STATUS, STA_CONTEXTS, status), 4u);
    EXPECT_EQ(status[0], 0u);
}

// A handle that names no open context is refused by every call: FALSE or
// 0, nothing sent, the real context untouched.
TEST(StandardContexts, HandlesThatNameNoOpenContextAreRefused) {
    CLoadedDriver d(Standard());
    LOGCONTEXTA c = Client();
    HCTX h = WTOpenA(d.Window(), &c, 0);
    HCTX closed = WTOpenA(d.Window(), &c, 0);
    ASSERT_EQ(WTClose(closed), 1);
    d.m_window.Clear();
    for (HCTX bad : {reinterpret_cast<HCTX>(0x1234), static_cast<HCTX>(nullptr), closed}) {
        LOGCONTEXTA record = c;
        Pkt pkt{};
        BYTE saved[kContextSaveSize];
        EXPECT_EQ(WTClose(bad), 0);
        EXPECT_EQ(WTEnable(bad, 1), 0);
        EXPECT_EQ(WTGetA(bad, &record), 0);
        EXPECT_EQ(WTSetA(bad, &record), 0);
        EXPECT_EQ(WTQueueSizeSet(bad, 10), 0);
        EXPECT_EQ(WTQueueSizeGet(bad), 0);
        EXPECT_EQ(WTPacketsGet(bad, 1, &pkt), 0);
        EXPECT_EQ(WTOverlap(bad, 1), 0);
        EXPECT_EQ(WTSave(bad, saved), 0);
        EXPECT_EQ(WTConfig(bad, d.Window()), 0);
    }
    EXPECT_EQ(d.m_window.Count(), 0u);
    EXPECT_EQ(StatusOf(h), CXS_ONTOP | CXS_DISABLED);
    // An open one is TRUE (there is no dialog: nothing changes).
    EXPECT_EQ(WTConfig(h, d.Window()), 1);
    EXPECT_EQ(d.m_window.Count(), 0u);
    EXPECT_EQ(WTClose(h), 1);
}

// Under auto, a classic context opened before the process turns standard
// keeps its profile until it closes: its packets at 0x7FF0, its proximity
// at 0x7FF5, its close at 0x7FF2, an unbounded queue. Contexts opened after
// the switch are standard.
TEST(AutoProfile, AClassicContextKeepsItsProfileWhenTheProcessTurnsStandard) {
    CLoadedDriver d;
    LOGCONTEXTA classic{};
    ASSERT_EQ(WTInfoA(WTI_DEFCONTEXT, 0, &classic), sizeof classic);
    ASSERT_EQ(classic.lcMsgBase, 0u);
    HCTX h = WTOpenA(d.Window(), &classic, 1);
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    d.m_line.SetIdleWaitMs(20);
    UINT version = 0;
    WTInfoW(WTI_INTERFACE, IFC_SPECVERSION, &version);  // the process is standard now
    Stroke(d, 199, -1000, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(WaitUntil(
        [&] { return CountOf(d.m_window.Messages(), 0x7FF5, AsWParam(h), kProximityLeave) == 1; }));
    const auto messages = d.m_window.Messages();
    EXPECT_EQ(CountOf(messages, 0x7FF0, 1, AsLParam(h)), 200u);
    EXPECT_EQ(CountOf(messages, 0x7FF5, AsWParam(h), kProximityEnter), 1u);
    for (UINT wrong : {0x0000u, 0x0002u, 0x0005u}) EXPECT_EQ(CountMsg(messages, wrong), 0u);
    // Unbounded, as a classic queue is.
    EXPECT_EQ(WTPacketsGet(h, 1000, std::vector<BYTE>(8000).data()), 200);

    // A context opened now is standard: every message at its own base.
    LOGCONTEXTA later = Client();
    HCTX hs = WTOpenA(d.Window(), &later, 0);
    ASSERT_NE(hs, nullptr);
    EXPECT_EQ(WTQueueSizeGet(hs), CPacketQueue::kDefaultSize);
    EXPECT_EQ(WTQueueSizeGet(h), 0);  // the classic one answers as classic does
    d.m_window.Clear();
    EXPECT_EQ(WTClose(h), 1);
    EXPECT_EQ(d.m_window.Messages(), std::vector<RecordedMessage>{CloseMsg(h)});
    EXPECT_EQ(WTClose(hs), 1);
}

}  // namespace
