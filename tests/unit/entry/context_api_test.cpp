// WTOpenA, WTClose, WTEnable and WTRestore against the loaded driver on the
// scripted line and a recording window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/api_trace_record.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "wintab/wintab_api.h"

namespace {

class ContextApiTest : public ::testing::Test {
protected:
    bool AnyEventSet() const {
        return platform::TestEvent(CLoadedDriver::Worker().RequestEvent()) ||
               platform::TestEvent(CLoadedDriver::Worker().RunEvent()) ||
               platform::TestEvent(CLoadedDriver::Worker().StopEvent()) ||
               platform::TestEvent(CLoadedDriver::Worker().QuitEvent());
    }

    CLoadedDriver m_driver;
    LOGCONTEXTA m_ctx = CLoadedDriver::MakeContext(0x40, 0x3);
    CApiTraceRecord m_trace;  // last: watches after the driver is up, stops before it goes
};

TEST_F(ContextApiTest, OpenCopiesTheContextAndAnnouncesIt) {
    HCTX h = WTOpenA(m_driver.Window(), &m_ctx, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(h), static_cast<void*>(&m_ctx));  // the driver's own copy
    const ContextView open = CLoadedDriver::Current();
    EXPECT_EQ(open.handle, h);
    EXPECT_EQ(std::memcmp(&open.record, &m_ctx, sizeof m_ctx), 0);
    EXPECT_EQ(open.owner, m_driver.Window());
    EXPECT_TRUE(platform::IsThreadRunning(CLoadedDriver::Worker().Thread()));
    // Enable 0: the worker waits with the port closed.
    EXPECT_EQ(m_driver.m_line.CountOps(ESerialOp::Open), 0u);
    EXPECT_FALSE(AnyEventSet());
    // lcMsgBase is added to 0x7FF1 and 0x7FF5, not to their offsets.
    std::vector<RecordedMessage> messages = {Sent(0x40 + 0x7FF1, AsWParam(h), 0x3),
                                             Posted(0x40 + 0x7FF5, AsWParam(h), 0xFFFFFFFF)};
    EXPECT_EQ(m_driver.m_window.Messages(), messages);

    EXPECT_EQ(WTEnable(h, 1), 1);
    ASSERT_TRUE(m_driver.m_line.WaitForReads(1));
    EXPECT_TRUE(m_driver.m_line.IsOpen());
    EXPECT_EQ(WTClose(h), 1);
    EXPECT_FALSE(m_driver.m_line.IsOpen());
    EXPECT_EQ(CLoadedDriver::Worker().Thread(), nullptr);
    EXPECT_EQ(m_trace.Names(), (std::vector<std::string>{"WTOpen", "WTEnable", "WTClose"}));
}

TEST_F(ContextApiTest, OpenWithoutAContextChangesNothing) {
    EXPECT_EQ(WTOpenA(m_driver.Window(), nullptr, 1), nullptr);
    EXPECT_EQ(CLoadedDriver::Current().handle, nullptr);
    EXPECT_EQ(CLoadedDriver::Worker().Thread(), nullptr);
    EXPECT_EQ(m_driver.m_window.Count(), 0u);
    EXPECT_EQ(m_trace.Names(), std::vector<std::string>{"WTOpen"});
}

// A second open restarts the port and sends nothing; the worker's messages
// carry the new handle.
TEST_F(ContextApiTest, OpenTwiceRestartsThePortUnderTheNewHandle) {
    // The first port session is held at its first read, so that the clock
    // stands still while the frames are scripted.
    m_driver.m_serial.HoldBeforeByte(0);
    HCTX h1 = WTOpenA(m_driver.Window(), &m_ctx, 1);
    ASSERT_TRUE(m_driver.m_serial.WaitUntilHeld());
    platform::Thread worker = CLoadedDriver::Worker().Thread();
    m_driver.m_window.Clear();

    // Plain long frames: the first header is dropped, frame 1 is delivered
    // by the second header, frame 2 when the line falls silent. They come
    // after the reopen (600 ms with the break pulses).
    padframes::Bytes frames = padframes::LongFrame(5, 6, 50, 1);
    padframes::Append(frames, padframes::LongFrame(7, 8, 50, 2));
    m_driver.m_line.AddBytesAfter(1000, frames);
    HCTX h2 = nullptr;
    std::thread reopen([&] { h2 = WTOpenA(m_driver.Window(), &m_ctx, 1); });
    ASSERT_TRUE(WaitUntil([] { return platform::TestEvent(CLoadedDriver::Worker().StopEvent()); }));
    m_driver.m_serial.Release();
    reopen.join();

    EXPECT_NE(h2, h1);
    EXPECT_EQ(CLoadedDriver::Worker().Thread(), worker);
    EXPECT_EQ(m_driver.m_line.CountOps(ESerialOp::Close), 1u);  // the stop is served first
    // The run is taken before the port opens again.
    EXPECT_TRUE(m_driver.m_line.WaitForOp(ESerialOp::Open, 2));
    ASSERT_TRUE(m_driver.m_window.WaitForCount(3));
    WTClose(h2);
    std::vector<RecordedMessage> messages = {EnterMsg(h2), PacketMsg(h2), PacketMsg(h2),
                                             LeaveMsg(h2), CloseMsg(h2, 0x40, 0x3)};
    EXPECT_EQ(m_driver.m_window.Messages(), messages);
}

// The second close flushes but announces nothing: the context is no longer
// open. It leaves no request behind; an open after it starts a fresh worker
// that works.
TEST_F(ContextApiTest, CloseTwiceThenOpenAgain) {
    HCTX h1 = WTOpenA(m_driver.Window(), &m_ctx, 1);
    ASSERT_TRUE(m_driver.m_line.WaitForReads(1));
    WTClose(h1);
    PacketQueue().Append(new CLine(1, 2, 3));
    EXPECT_EQ(WTClose(h1), 1);
    EXPECT_EQ(PacketQueue().Count(), 0);
    EXPECT_FALSE(AnyEventSet());
    EXPECT_EQ(CLoadedDriver::Current().handle, h1);  // not cleared

    HCTX h2 = WTOpenA(m_driver.Window(), &m_ctx, 1);
    ASSERT_TRUE(m_driver.m_line.WaitForOp(ESerialOp::Open, 2));
    EXPECT_TRUE(platform::IsThreadRunning(CLoadedDriver::Worker().Thread()));
    WTClose(h2);
    std::vector<RecordedMessage> messages = {OpenMsg(h1, 0x40, 0x3),     OpenProximityMsg(h1, 0x40),
                                             CloseMsg(h1, 0x40, 0x3),    OpenMsg(h2, 0x40, 0x3),
                                             OpenProximityMsg(h2, 0x40), CloseMsg(h2, 0x40, 0x3)};
    EXPECT_EQ(m_driver.m_window.Messages(), messages);
}

TEST_F(ContextApiTest, CloseEchoesWhateverHandleItIsGiven) {
    HCTX h = WTOpenA(m_driver.Window(), &m_ctx, 0);
    HCTX wrong = reinterpret_cast<HCTX>(0x1234);
    WTClose(wrong);
    EXPECT_EQ(m_driver.m_window.Messages().back(), CloseMsg(wrong, 0x40, 0x3));
    EXPECT_EQ(CLoadedDriver::Current().handle, h);
}

// A window whose close handler closes again (as a tidy application may):
// the inner WTClose finds no open context and sends nothing, so there is
// no recursion; its result is still TRUE.
class CReclosingWindow : public CRecordingWindow {
public:
    std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override {
        CRecordingWindow::Send(msg, wParam, lParam);
        if (msg == 0x40 + WT_CTXCLOSE && ++m_depth < 100)
            m_innerResults.push_back(WTClose(reinterpret_cast<HCTX>(wParam)));
        return 0;
    }
    int m_depth = 0;
    std::vector<BOOL> m_innerResults;
};

TEST_F(ContextApiTest, CloseFromTheCloseHandlerSendsNoSecondClose) {
    CReclosingWindow window;
    HCTX h = WTOpenA(window.Handle(), &m_ctx, 1);
    ASSERT_TRUE(m_driver.m_line.WaitForReads(1));
    EXPECT_EQ(WTClose(h), 1);
    EXPECT_EQ(window.m_innerResults, std::vector<BOOL>{1});
    std::vector<RecordedMessage> messages = {OpenMsg(h, 0x40, 0x3), OpenProximityMsg(h, 0x40),
                                             CloseMsg(h, 0x40, 0x3)};
    EXPECT_EQ(window.Messages(), messages);
    // Opened again, it is announced again.
    HCTX h2 = WTOpenA(window.Handle(), &m_ctx, 0);
    EXPECT_EQ(WTClose(h2), 1);
    EXPECT_EQ(window.Messages().back(), CloseMsg(h2, 0x40, 0x3));
}

TEST_F(ContextApiTest, CloseBeforeAnyOpenSendsNothing) {
    EXPECT_EQ(WTClose(nullptr), 1);
    EXPECT_EQ(m_driver.m_window.Count(), 0u);
}

// Before any open there is no context, so no queue to flush either.
TEST_F(ContextApiTest, EnableBeforeOpenDoesNothing) {
    EXPECT_EQ(WTEnable(nullptr, 1), 1);
    EXPECT_EQ(PacketQueueIfBuilt(), nullptr);
    EXPECT_FALSE(AnyEventSet());
    EXPECT_EQ(CLoadedDriver::Worker().Thread(), nullptr);
    EXPECT_TRUE(m_driver.m_line.Calls().empty());
    EXPECT_EQ(m_driver.m_window.Count(), 0u);
}

TEST_F(ContextApiTest, EnableFlushesTheQueueBothWays) {
    HCTX h = WTOpenA(m_driver.Window(), &m_ctx, 0);
    for (BOOL enable : {1, 0}) {
        PacketQueue().Append(new CLine(1, 2, 3));
        WTEnable(h, enable);
        EXPECT_EQ(PacketQueue().Count(), 0) << enable;
    }
    EXPECT_FALSE(m_driver.m_line.IsOpen());
    WTClose(h);
}

// Nothing is restored: a new zero-filled record becomes the open context;
// no worker, no message, the owner window unchanged.
TEST_F(ContextApiTest, RestoreMakesAnEmptyContext) {
    HCTX h1 = WTOpenA(m_driver.Window(), &m_ctx, 0);
    WTClose(h1);
    m_driver.m_window.Clear();
    char saved[64];
    std::memset(saved, 0x5A, sizeof saved);
    HCTX h2 = WTRestore(nullptr, saved, 1);
    ASSERT_NE(h2, nullptr);
    EXPECT_NE(h2, h1);
    const ContextView restored = CLoadedDriver::Current();
    EXPECT_EQ(restored.handle, h2);
    LOGCONTEXTA zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&restored.record, &zero, sizeof zero), 0);
    EXPECT_EQ(restored.owner, m_driver.Window());
    EXPECT_EQ(CLoadedDriver::Worker().Thread(), nullptr);
    EXPECT_EQ(m_driver.m_window.Count(), 0u);

    // The old handle names nothing any more; the close uses the empty one.
    EXPECT_EQ(LoadedDriver()->Contexts().Find(h1), nullptr);
    WTClose(h2);
    EXPECT_EQ(m_driver.m_window.Messages(), std::vector<RecordedMessage>{CloseMsg(h2)});
    const std::vector<std::string>& traced = m_trace.Names();
    EXPECT_EQ(traced.back(), "WTClose");
    EXPECT_EQ(traced[traced.size() - 2], "WTRestore");
}

// A superseded record is given back as soon as nothing holds it; the
// unload gives back the rest, with the context still open.
TEST(ContextRecords, SupersededOnesAreGivenBackAndUnloadReleasesTheRest) {
    std::weak_ptr<CContext> first, last;
    {
        CLoadedDriver d;
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
        HCTX h1 = WTOpenA(d.Window(), &ctx, 0);
        first = LoadedDriver()->Contexts().Current();
        WTOpenA(d.Window(), &ctx, 0);
        EXPECT_TRUE(first.expired());
        EXPECT_EQ(LoadedDriver()->Contexts().Find(h1), nullptr);
        WTRestore(nullptr, nullptr, 0);
        last = LoadedDriver()->Contexts().Current();
        EXPECT_FALSE(last.expired());
    }  // unloaded with the context open: the worker is ended by the unload
    EXPECT_TRUE(last.expired());
    EXPECT_EQ(LoadedDriver(), nullptr);
}

}  // namespace
