// The two profiles at the entry points: the Compatibility setting, the
// switch to standard at the first wide call, and what standard contexts
// do (messages at lcMsgBase + offset, WTGet/WTSet, the bounded queue).
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/line_list.h"
#include "core/profile.h"
#include "core/profile_policy.h"
#include "support/api_trace_record.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "wintab/wintab_api.h"

namespace {

// Whether a context opened now would be a standard one.
bool StandardNow() { return &LoadedDriver()->NewContextPolicy() == &StandardPolicy(); }

// n stays 0 if the call writes nothing. The count shows the profile from outside, 3 for standard
// and 1 for classic, and asking through the narrow call does not itself cause a switch.
UINT Cursors() {
    UINT n = 0;
    WTInfoA(WTI_INTERFACE, IFC_NCURSORS, &n);
    return n;
}

// Matching ignores case but needs the whole word: "STANDARD" selects standard, while "standards"
// acts like "auto" or no value, classic until the first wide call. "classic" holds even after one.
TEST(CompatibilitySetting, ChoosesTheProfile) {
    const struct {
        const char* stored;   // null: no value
        bool standardBefore;  // before any wide call
        bool standardAfter;   // after WTInfoW
    } cases[] = {
        {nullptr, false, true},     {"auto", false, true},    {"classic", false, false},
        {"Classic", false, false},  {"standard", true, true}, {"STANDARD", true, true},
        {"standards", false, true}, {"", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        DriverSettings s;
        s.compatibility = c.stored;
        // Each row loads its own driver, because a switch made by one row's WTInfoW would
        // otherwise spoil the next row's checks of the state before it.
        CLoadedDriver driver(s);
        EXPECT_EQ(StandardNow(), c.standardBefore);
        EXPECT_EQ(Cursors(), c.standardBefore ? 3u : 1u);
        // The order matters: this call may switch the profile, so the "before" checks stand above
        // it and the "after" checks below. A null buffer is enough to trigger the switch.
        EXPECT_EQ(WTInfoW(0, 0, nullptr), 1000u);
        EXPECT_EQ(StandardNow(), c.standardAfter);
        EXPECT_EQ(Cursors(), c.standardAfter ? 3u : 1u);
    }
}

TEST(CompatibilitySetting, EveryWideEntryPointSwitchesAutoAndALoadResetsIt) {
    // Handles and records are null, so the switch has to come from the call itself and not from
    // work on a context. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const std::vector<std::pair<const char*, void (*)()>> calls = {
        {"WTInfoW", [] { WTInfoW(WTI_INTERFACE, IFC_NDEVICES, nullptr); }},
        {"WTOpenW", [] { WTOpenW(nullptr, nullptr, 0); }},
        {"WTGetW", [] { WTGetW(nullptr, nullptr); }},
        {"WTSetW", [] { WTSetW(nullptr, nullptr); }},
        {"WTMgrConfigReplaceExW", [] { WTMgrConfigReplaceExW(nullptr, 1, nullptr, nullptr); }},
        {"WTMgrPacketHookExW", [] { WTMgrPacketHookExW(nullptr, 0, nullptr, nullptr); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // The previous pass ended in standard, so without a fresh load a call that does not switch
        // would go unnoticed.
        CLoadedDriver driver;
        CApiTraceRecord trace;
        // A-only calls leave the process classic.
        LOGCONTEXTA ctx{};
        WTInfoA(WTI_DEFCONTEXT, 0, &ctx);
        WTGetA(nullptr, &ctx);
        EXPECT_FALSE(StandardNow());
        call();
        EXPECT_TRUE(StandardNow());
        // The last traced name ties the switch to the entry point under test, since WTInfoA and
        // WTGetA were called before it.
        EXPECT_EQ(trace.Names().back(), name);
    }
    CLoadedDriver fresh;
    EXPECT_FALSE(StandardNow());
}

// Members are built in declaration order: the driver loads as standard, then m_ctx is made, then
// the constructor body adjusts it. Each test opens the context itself, so it can still change
// m_ctx first.
class StandardContextTest : public ::testing::Test {
protected:
    StandardContextTest() {
        m_ctx.lcMsgBase = kBase;
        m_ctx.lcOptions = CXO_MESSAGES | CXO_CSRMESSAGES;
        m_ctx.lcPktData = PK_CURSOR | PK_BUTTONS | PK_STATUS;
        m_ctx.lcInExtX = 4075;
        m_ctx.lcInExtY = 2415;
        m_ctx.lcOutExtX = 400;
        // A negative extent shows whether the sign survives the narrow and wide copies.
        m_ctx.lcOutExtY = -300;
    }
    static DriverSettings Standard() {
        DriverSettings s;
        s.compatibility = "standard";
        return s;
    }
    // Differs from WT_DEFBASE, so messages sent at the default numbers would not match. With this
    // base proximity is 0x0505 and a cursor change 0x0507.
    static constexpr UINT kBase = 0x0500;
    CLoadedDriver m_driver{Standard()};
    LOGCONTEXTA m_ctx = CLoadedDriver::MakeContext();
};

TEST_F(StandardContextTest, EveryMessageComesAtTheBasePlusItsOffset) {
    // Each move of the pen makes a packet.
    m_ctx.lcPktData |= PK_X | PK_Y;
    m_ctx.lcMoveMask = m_ctx.lcPktData;
    m_driver.m_serial.HoldBeforeByte(0);
    HCTX h = WTOpenA(m_driver.Window(), &m_ctx, 1);
    ASSERT_TRUE(m_driver.m_serial.WaitUntilHeld());
    // Two strokes: the cursor is announced once, as the pen first enters.
    padframes::Bytes frames = padframes::LongFrame(5, 6, 50, 1);
    padframes::Append(frames, padframes::LongFrame(7, 8, 50, 2));
    padframes::Append(frames, padframes::LongFrame(7, 8, 0, 3));
    padframes::Append(frames, padframes::LongFrame(9, 9, 50, 4));
    padframes::Append(frames, padframes::LongFrame(9, 9, 0, 5));
    m_driver.m_line.AddBytesAfter(10, frames);
    m_driver.m_serial.Release();
    // Everything up to the second stroke's leave, before the close.
    ASSERT_TRUE(m_driver.m_window.WaitForCount(11));
    WTClose(h);
    // Each WT_PACKET carries its packet's serial number.
    const auto packet = [&](WPARAM serial) { return Posted(kBase + 0, serial, AsLParam(h)); };
    const auto enter = Posted(kBase + 5, AsWParam(h), kProximityEnter);
    const auto leave = Posted(kBase + 5, AsWParam(h), kProximityLeave);
    // No proximity at the open: the pen is not near the pad yet. The close
    // tells the status the context had.
    std::vector<RecordedMessage> messages = {Sent(kBase + 1, AsWParam(h), CXS_ONTOP),
                                             enter,
                                             Posted(kBase + 7, 1, AsLParam(h)),
                                             packet(1),
                                             packet(2),
                                             packet(3),
                                             leave,
                                             enter,
                                             packet(4),
                                             packet(5),
                                             leave,
                                             Sent(kBase + 2, AsWParam(h), CXS_ONTOP)};
    EXPECT_EQ(m_driver.m_window.Messages(), messages);
}

#if !defined(_WIN32)  // watches each post as it is made: only a host window can
// Notes how many points are queued as each proximity enter is posted.
class CEnterWatchingWindow : public CRecordingWindow {
public:
    bool Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        if (msg % 0x10 == WT_PROXIMITY % 0x10 && lParam == kProximityEnter) {
            std::lock_guard<std::mutex> g(m_mutex);
            m_queuedAtEnter.push_back(PacketQueue().Count());
        }
        return CRecordingWindow::Post(msg, wParam, lParam);
    }
    std::vector<int> QueuedAtEnter() const {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_queuedAtEnter;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_queuedAtEnter;
};

TEST(StrokeStart, StandardQueuesTheFirstPointBeforeTheEnterClassicAfter) {
    // Qt fetches one packet when the pen enters, to learn the cursor, and
    // ignores an enter without one.
    for (const char* profile : {"standard", "classic"}) {
        SCOPED_TRACE(profile);
        DriverSettings s;
        s.compatibility = profile;
        // The window outlives the driver: a post made as the context closes
        // still finds it.
        CEnterWatchingWindow window;
        CLoadedDriver driver(s);
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext(WT_DEFBASE);
        ctx.lcOptions = CXO_MESSAGES;
        ctx.lcPktData = ctx.lcMoveMask = PK_X | PK_Y;
        HCTX h = WTOpenA(window.Handle(), &ctx, 1);
        padframes::Bytes frames = padframes::LongFrame(5, 6, 50, 1);
        padframes::Append(frames, padframes::LongFrame(7, 8, 50, 2));
        padframes::Append(frames, padframes::LongFrame(7, 8, 0, 3));
        padframes::Append(frames, padframes::LongFrame(9, 9, 50, 4));
        padframes::Append(frames, padframes::LongFrame(9, 9, 0, 5));
        driver.m_line.AddBytesAfter(700, frames);
        ASSERT_TRUE(window.WaitForCount(10));
        WTClose(h);
        const int before = std::string(profile) == "standard" ? 1 : 0;
        // The second stroke finds the first one's points still queued.
        EXPECT_EQ(window.QueuedAtEnter(), (std::vector<int>{before, 3 + before}));
    }
}
#endif

TEST_F(StandardContextTest, NoCursorMessageUnlessAskedFor) {
    // Drops the CXO_CSRMESSAGES that the fixture sets.
    m_ctx.lcOptions = CXO_MESSAGES;
    HCTX h = WTOpenA(m_driver.Window(), &m_ctx, 1);
    padframes::Bytes frames = padframes::LongFrame(5, 6, 50, 1);
    padframes::Append(frames, padframes::LongFrame(5, 6, 0, 2));
    m_driver.m_line.AddBytesAfter(700, frames);
    // Two opening messages, enter and two packets make five. A cursor change would come right
    // after the enter, so it would already be among them.
    ASSERT_TRUE(m_driver.m_window.WaitForCount(5));
    WTClose(h);
    for (const RecordedMessage& m : m_driver.m_window.Messages()) EXPECT_NE(m.msg, kBase + 7);
}

TEST_F(StandardContextTest, GetCopiesTheContextBackWithItsState) {
    HCTX h = WTOpenA(m_driver.Window(), &m_ctx, 0);
    LOGCONTEXTA got{};
    ASSERT_EQ(WTGetA(h, &got), 1);
    LOGCONTEXTA want = m_ctx;
    want.lcStatus = CXS_DISABLED | CXS_ONTOP;
    want.lcPktRate = 400;  // the pad's, whatever was asked
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    WTEnable(h, 1);
    ASSERT_EQ(WTGetA(h, &got), 1);
    EXPECT_EQ(got.lcStatus, CXS_ONTOP);

    LOGCONTEXTW wide{};
    ASSERT_EQ(WTGetW(h, &wide), 1);
    EXPECT_EQ(std::u16string(wide.lcName), u"test context");
    EXPECT_EQ(wide.lcMsgBase, kBase);
    EXPECT_EQ(wide.lcOutExtY, -300);
    EXPECT_EQ(WTGetA(h, nullptr), 0);
    WTClose(h);
}

TEST_F(StandardContextTest, SetChangesTheOpenContextUnderItsHandle) {
    HCTX h = WTOpenA(m_driver.Window(), &m_ctx, 0);
    LOGCONTEXTA changed = m_ctx;
    changed.lcOptions |= CXO_SYSTEM;
    changed.lcMsgBase = WT_DEFBASE;
    changed.lcOutOrgX = 10;
    changed.lcOutExtX = 1000;
    changed.lcPktData = PK_X | PK_Y;
    changed.lcPktRate = 50;
    ASSERT_EQ(WTSetA(h, &changed), 1);
    const ContextView set = CLoadedDriver::ViewOf(h);
    LOGCONTEXTA given = changed;
    given.lcPktRate = 400;  // the pad's, whatever was asked
    EXPECT_EQ(std::memcmp(&set.record, &given, sizeof given), 0);

    LOGCONTEXTW wide{};
    ASSERT_EQ(WTGetW(h, &wide), 1);
    std::memcpy(wide.lcName, u"W\u00e9\u4e00", 8);  // one beyond Latin-1
    wide.lcOutExtY = -77;
    ASSERT_EQ(WTSetW(h, &wide), 1);
    EXPECT_STREQ(CLoadedDriver::ViewOf(h).record.lcName, "W\xe9?");
    EXPECT_EQ(CLoadedDriver::ViewOf(h).record.lcOutExtY, -77);
    EXPECT_EQ(WTSetA(h, nullptr), 0);
    WTClose(h);
}

TEST_F(StandardContextTest, OpenWTakesTheWideRecord) {
    LOGCONTEXTW wide{};
    std::memcpy(wide.lcName, u"Qt", 6);
    wide.lcMsgBase = WT_DEFBASE;
    wide.lcPktData = PK_X | PK_Y;
    wide.lcInExtX = 4075;
    // The wide name takes more bytes than the narrow one and shifts the fields behind it, so a
    // plain byte copy would put this value in the wrong place.
    wide.lcSysExtY = 1080;  // the last field
    HCTX h = WTOpenW(m_driver.Window(), &wide, 0);
    ASSERT_NE(h, nullptr);
    const ContextView view = CLoadedDriver::ViewOf(h);
    // Points into view, which therefore has to stay alive as a local.
    const LOGCONTEXTA* open = &view.record;
    EXPECT_STREQ(open->lcName, "Qt");
    EXPECT_EQ(open->lcMsgBase, WT_DEFBASE);
    EXPECT_EQ(open->lcInExtX, 4075);
    EXPECT_EQ(open->lcSysExtY, 1080);
    // Opened disabled, on top, and it says so.
    EXPECT_EQ(m_driver.m_window.Messages().front(),
              Sent(WT_CTXOPEN, AsWParam(h), CXS_DISABLED | CXS_ONTOP));
    EXPECT_EQ(WTOpenW(m_driver.Window(), nullptr, 0), nullptr);
    WTClose(h);
}

TEST_F(StandardContextTest, TheQueueIsBoundedAndSaysWhenItOverflowed) {
    HCTX h = WTOpenA(m_driver.Window(), &m_ctx, 0);
    EXPECT_EQ(WTQueueSizeGet(h), CPacketQueue::kDefaultSize);
    // A handle that names no open context is refused.
    EXPECT_EQ(WTQueueSizeGet(nullptr), 0);
    EXPECT_EQ(WTQueueSizeSet(nullptr, 10), 0);
    for (int n : {0, -1, CPacketQueue::kMaxSize + 1}) EXPECT_EQ(WTQueueSizeSet(h, n), 0) << n;
    for (int n : {1, 500, CPacketQueue::kMaxSize}) {
        EXPECT_EQ(WTQueueSizeSet(h, n), 1) << n;
        EXPECT_EQ(WTQueueSizeGet(h), n);
    }
    ASSERT_EQ(WTQueueSizeSet(h, 2), 1);
    // With room for two, appends 0 and 1 succeed and 2 to 4 are refused; the queued points are
    // kept, not replaced.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PacketQueue().Append(new CLine(i, i, 10)), i < 2) << i;
    // A new size starts an empty queue.
    EXPECT_EQ(PacketQueue().Count(), 2);
    ASSERT_EQ(WTQueueSizeSet(h, 3), 1);
    EXPECT_EQ(QueueCount(), 0);
    for (int i = 0; i < 4; ++i) PacketQueue().Append(new CLine(i, i, 10));
    // Wintab lays out packet fields in its own fixed order, status before cursor before buttons,
    // whatever the order of the flags in lcPktData. The struct has to match the fixture's mask.
    struct {
        UINT status;
        UINT cursor;
        DWORD buttons;
    } pkts[4] = {};
    // The fourth append overflowed the queue of three. The loss is reported once, on the first
    // packet fetched afterwards, and a later packet starts with a clear status.
    ASSERT_EQ(WTPacketsGet(h, 4, pkts), 3);
    EXPECT_EQ(pkts[0].status, TPS_QUEUE_ERR);
    EXPECT_EQ(pkts[1].status, 0u);
    EXPECT_EQ(pkts[2].status, 0u);
    PacketQueue().Append(new CLine(1, 1, 10));
    ASSERT_EQ(WTPacketsGet(h, 4, pkts), 1);
    EXPECT_EQ(pkts[0].status, 0u);
    WTClose(h);
}

TEST(ClassicContext, KeepsItsAnswers) {
    DriverSettings s;
    s.compatibility = "classic";
    CLoadedDriver driver(s);
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext(0x40);
    HCTX h = WTOpenA(driver.Window(), &ctx, 0);
    LOGCONTEXTA untouched;
    // A known fill makes any write by WTGetA visible.
    std::memset(&untouched, 0x5A, sizeof untouched);
    LOGCONTEXTA got = untouched;
    EXPECT_EQ(WTGetA(h, &got), 1);
    // Classic answers 1 without acting: the buffer keeps its fill, the null record is accepted
    // too, and this fill never reaches the open context, which still equals ctx below.
    EXPECT_EQ(WTSetA(h, &got), 1);
    EXPECT_EQ(WTGetW(h, nullptr), 1);
    EXPECT_EQ(std::memcmp(&got, &untouched, sizeof got), 0);
    const ContextView view = CLoadedDriver::ViewOf(h);
    EXPECT_EQ(std::memcmp(&view.record, &ctx, sizeof ctx), 0);
    EXPECT_EQ(WTQueueSizeGet(h), 0);
    EXPECT_EQ(WTQueueSizeSet(h, 128), 0);
    // Unbounded.
    for (int i = 0; i < CPacketQueue::kMaxSize + 10; ++i)
        EXPECT_TRUE(PacketQueue().Append(new CLine(i, i, 1)));
    WTClose(h);
    EXPECT_EQ(driver.m_window.Messages().front(), OpenMsg(h, 0x40));
}

// The open and the close when no pen comes near. A classic open adds its
// proximity message (lParam 0xFFFFFFFF) and the close echoes the record's
// lcStatus; a standard open waits for the pen (no proximity, and so no leave
// owed), and its close tells the status the context had.
TEST(OpenAndClose, WithoutAPenClassicAnnouncesProximityAndStandardWaits) {
    constexpr UINT kRecordStatus = 0x3;  // what the caller's record holds
    const struct {
        const char* profile;
        BOOL enable;
        bool covered;  // another context opened on top of it
        bool proximity;
        LPARAM closeStatus;
    } cases[] = {
        {"classic", 1, false, true, kRecordStatus},
        {"classic", 0, false, true, kRecordStatus},
        {"standard", 1, false, false, CXS_ONTOP},
        {"standard", 0, false, false, CXS_ONTOP | CXS_DISABLED},
        {"standard", 1, true, false, CXS_OBSCURED},
    };
    for (const auto& c : cases) {
        const bool classic = std::string(c.profile) == "classic";
        SCOPED_TRACE(std::string(c.profile) + (c.enable ? " enabled" : " disabled") +
                     (c.covered ? ", covered" : ""));
        DriverSettings s;
        s.compatibility = c.profile;
        CLoadedDriver driver(s);
        // Classic numbers its context calls from 0x7FF0 above lcMsgBase.
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext(classic ? 0 : WT_DEFBASE, kRecordStatus);
        HCTX h = WTOpenA(driver.Window(), &ctx, c.enable);
        ASSERT_NE(h, nullptr);
        HCTX over = c.covered ? WTOpenA(driver.Window(), &ctx, 1) : nullptr;
        WTClose(h);
        if (over) WTClose(over);
        std::vector<RecordedMessage> mine;
        for (const RecordedMessage& m : driver.m_window.Messages())
            if (m.wParam == AsWParam(h) && m.msg != WT_CTXOVERLAP && m.msg != WT_CTXUPDATE)
                mine.push_back(m);
        const LPARAM openStatus =
            classic ? kRecordStatus : CXS_ONTOP | (c.enable ? 0 : CXS_DISABLED);
        std::vector<RecordedMessage> want = {Sent(WT_CTXOPEN, AsWParam(h), openStatus)};
        if (c.proximity) want.push_back(OpenProximityMsg(h));
        want.push_back(Sent(WT_CTXCLOSE, AsWParam(h), c.closeStatus));
        EXPECT_EQ(mine, want);
    }
}

// lcPktRate: a standard context is given the pad's rate whatever it asks
// (it gets every point the pad sends), and WTGet says so; a classic record
// keeps what was asked.
TEST(PacketRate, AStandardContextIsGivenThePadsRate) {
    const struct {
        const char* profile;
        int mode;
        UINT asked;
        UINT given;
    } cases[] = {
        {"standard", 1, 50, 400},  {"standard", 1, 0, 400},    {"standard", 1, 1000, 400},
        {"standard", 0, 400, 400}, {"standard", 2, 50, 100},   {"standard", 2, 400, 100},
        {"classic", 1, 50, 50},    {"classic", 2, 1000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " mode " + std::to_string(c.mode) + " asked " +
                     std::to_string(c.asked));
        DriverSettings s;
        s.compatibility = c.profile;
        s.protocolMode = c.mode;
        CLoadedDriver driver(s);
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext(WT_DEFBASE);
        ctx.lcPktRate = c.asked;
        HCTX h = WTOpenA(driver.Window(), &ctx, 0);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(CLoadedDriver::ViewOf(h).record.lcPktRate, c.given);
        // WTSet asks again: the same answer (classic WTSet takes nothing).
        ctx.lcPktRate = c.asked + 7;
        EXPECT_EQ(WTSetA(h, &ctx), 1);
        EXPECT_EQ(CLoadedDriver::ViewOf(h).record.lcPktRate, c.given);
        if (std::string(c.profile) == "standard") {
            LOGCONTEXTA got{};
            ASSERT_EQ(WTGetA(h, &got), 1);
            EXPECT_EQ(got.lcPktRate, c.given);
        }
        WTClose(h);
    }
}

}  // namespace
