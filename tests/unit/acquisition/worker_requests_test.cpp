// Requests to the worker: stop, run and quit, alone, at once, and at exact
// points of the stream.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/loaded_driver.h"
#include "support/process_cpu.h"
#include "support/scratch_dir.h"
#include "unit/acquisition/worker_frames.h"
#include "wintab/wintab_api.h"

namespace {

bool Signalled(platform::Event e) { return platform::TestEvent(e); }

// A stop while the pen is down closes the outstanding enter; the pen stays
// down, so the next stroke after the run posts no enter, and still ends
// with the pen-up point and a leave.
TEST(WorkerStop, StopWhilePenDownThenRunAgain) {
    CLoadedDriver d;
    ScriptFrames(d.m_line, 2001, 1, {{10, 20, 50}, {11, 21, 50}, {12, 22, 50}}, 1);
    const padframes::Bytes f4 = FrameFor(1, {13, 23, 50}, 4);
    d.m_line.AddBytesAt(2004, {f4[0]});
    // Held just before f4's header, which completes f3: the stop is made
    // while the pen is down and comes right after that header.
    d.m_serial.HoldBeforeByte(30);

    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(d.m_serial.WaitUntilHeld());
    std::thread stopper([&] { WTEnable(h, 0); });
    ASSERT_TRUE(WaitUntil([] { return Signalled(CLoadedDriver::Worker().StopEvent()); }));
    d.m_serial.Release();
    stopper.join();

    EXPECT_FALSE(d.m_line.IsOpen());
    EXPECT_EQ(CLoadedDriver::Worker().PenUp(), 0);
    EXPECT_EQ(QueueCount(), 0);  // WTEnable(0) flushes after the stop
    std::vector<RecordedMessage> messages = {OpenMsg(h),   OpenProximityMsg(h), EnterMsg(h),
                                             PacketMsg(h), PacketMsg(h),        PacketMsg(h),
                                             LeaveMsg(h)};
    EXPECT_EQ(d.m_window.Messages(), messages);

    // The rest of f4 comes just after the next open (600 ms with the break
    // pulses), so the decoder goes on with the header it holds.
    const std::uint32_t t = d.m_clock.NowMs() + 606;
    d.m_line.AddBytesAt(t, padframes::Bytes(f4.begin() + 1, f4.end()));
    d.m_line.AddBytesAt(t + 1, FrameFor(1, {14, 24, 50}, 5));
    d.m_line.AddBytesAt(t + 2, FrameFor(1, {15, 25, 0}, 6));
    WTEnable(h, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(d.m_window.WaitForCount(messages.size() + 4));

    std::vector<QueuedPoint> expected = {
        {13, 23, 50, t + 1}, {14, 24, 50, t + 3}, {14, 24, 0, t + 53}};
    EXPECT_EQ(CLoadedDriver::TakeQueue(), expected);
    WTClose(h);
    for (const RecordedMessage& m :
         {PacketMsg(h), PacketMsg(h), PacketMsg(h), LeaveMsg(h), CloseMsg(h)})
        messages.push_back(m);
    EXPECT_EQ(d.m_window.Messages(), messages);
}

TEST(WorkerRun, RunWhileOpenIsTakenWithoutReopening) {
    CLoadedDriver d;
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    EXPECT_EQ(WTEnable(h, 1), 1);
    EXPECT_FALSE(Signalled(CLoadedDriver::Worker().RequestEvent()));
    EXPECT_TRUE(d.m_line.IsOpen());
    EXPECT_EQ(d.m_line.CountOps(ESerialOp::Open), 1u);
    // Raised while the caller waited, given back afterwards.
    EXPECT_EQ(platform::GetThreadPriority(CLoadedDriver::Worker().Thread()),
              platform::kPriorityNormal);
    EXPECT_EQ(d.m_clock.PeriodDepth(), 1);
    WTClose(h);
    EXPECT_EQ(d.m_clock.PeriodDepth(), 0);
}

// Requests made while the worker is held in a read: once it goes on, it
// serves the request that stands (a quit ends it, a stop closes the port,
// a run goes on reading); the caller waits until then.
struct RequestCase {
    const char* name;
    bool stop;
    bool quit;
};

class WorkerRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(WorkerRequestTest, TheStandingRequestIsServed) {
    const RequestCase& c = GetParam();
    CLoadedDriver d;
    d.m_serial.HoldBeforeByte(0);
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(d.m_serial.WaitUntilHeld());

    CAcquisitionWorker& worker = CLoadedDriver::Worker();
    const platform::Thread thread = worker.Thread();
    std::thread caller([&] {
        if (c.quit)
            worker.End();
        else if (c.stop)
            worker.Stop(0);
        else
            worker.Run();
    });
    ASSERT_TRUE(WaitUntil([&] { return Signalled(worker.RequestEvent()); }));
    d.m_serial.Release();
    caller.join();
    EXPECT_FALSE(Signalled(worker.RequestEvent()));

    if (c.quit) {
        EXPECT_EQ(worker.Thread(), nullptr);
        EXPECT_NE(thread, nullptr);
        EXPECT_FALSE(d.m_line.IsOpen());
    } else if (c.stop) {
        EXPECT_FALSE(d.m_line.IsOpen());
        EXPECT_FALSE(Signalled(worker.RunEvent()));
        EXPECT_FALSE(Signalled(worker.StopEvent()));
        EXPECT_TRUE(platform::IsThreadRunning(worker.Thread()));
    } else {
        EXPECT_TRUE(d.m_line.IsOpen());
        EXPECT_TRUE(Signalled(worker.RunEvent()));
    }
    EXPECT_EQ(d.m_line.CountOps(ESerialOp::Open), 1u);
    WTClose(h);
}

INSTANTIATE_TEST_SUITE_P(Requests, WorkerRequestTest,
                         ::testing::Values(RequestCase{"Run", false, false},
                                           RequestCase{"Stop", true, false},
                                           RequestCase{"Quit", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A port that does not open at a run is tried again about once a second,
// quietly (no message, the timer resolution given back after each try),
// until it opens: reading starts without another request.
TEST(WorkerRun, APortThatDoesNotOpenIsTriedAgainUntilItOpens) {
    CLoadedDriver d;
    d.m_line.SetFailing(ESerialOp::Open);
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(Signalled(CLoadedDriver::Worker().RequestEvent()));  // taken at once
    ASSERT_TRUE(d.m_line.WaitForOp(ESerialOp::Open, 3));
    std::vector<std::uint32_t> tries;
    for (const SerialCall& call : d.m_line.Calls())
        if (call.op == ESerialOp::Open) tries.push_back(call.timeMs);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_GE(tries[i] - tries[i - 1], 1000u);
        EXPECT_LE(tries[i] - tries[i - 1], 1100u);
    }
    EXPECT_EQ(d.m_line.Reads(), 0u);
    EXPECT_TRUE(Signalled(CLoadedDriver::Worker().RunEvent()));  // the run still stands

    d.m_line.SetFailing(ESerialOp::Open, false);
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    EXPECT_TRUE(d.m_line.IsOpen());
    EXPECT_EQ(d.m_clock.PeriodDepth(), 1);
    WTEnable(h, 0);
    EXPECT_FALSE(d.m_line.IsOpen());
    EXPECT_EQ(d.m_clock.PeriodDepth(), 0);
    WTClose(h);
    std::vector<RecordedMessage> messages = {OpenMsg(h), OpenProximityMsg(h), CloseMsg(h)};
    EXPECT_EQ(d.m_window.Messages(), messages);
}

// A stop made while the worker is still opening the port for the previous
// run must be served before the caller goes on: the worker acknowledges the
// run a second time once the open is done, and a run requested right after
// the stop would otherwise be cancelled by the stop still pending.
TEST(WorkerHandshake, StopDuringAnOpenIsServedBeforeTheNextRun) {
    CLoadedDriver d;
    d.m_clock.HoldNextSleep(200);  // the settling pause of the open
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h1 = WTOpenA(d.Window(), &ctx, 1);  // returns once the run is taken
    ASSERT_TRUE(d.m_clock.WaitUntilHeld());

    HCTX h2 = nullptr;
    std::thread reopen([&] { h2 = WTOpenA(d.Window(), &ctx, 1); });
    ASSERT_TRUE(WaitUntil([] { return Signalled(CLoadedDriver::Worker().StopEvent()); }));
    d.m_clock.Release();
    reopen.join();

    ASSERT_TRUE(d.m_line.WaitForOp(ESerialOp::Open, 2));
    ASSERT_TRUE(d.m_line.WaitForReads(d.m_line.Reads() + 3));
    EXPECT_TRUE(d.m_line.IsOpen());
    EXPECT_EQ(d.m_line.CountOps(ESerialOp::Close), 1u);
    EXPECT_NE(h1, h2);
    WTClose(h2);
}

// A stop that comes while the port is being opened (mode 1: settling pause,
// then two break pulses) cuts the open short: no break is sent, the port
// closes again, and the caller is not held for the pauses.
TEST(WorkerHandshake, StopDuringTheOpenCutsItsPauses) {
    CLoadedDriver d;
    d.m_clock.HoldNextSleep(200);  // the settling pause
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(d.m_clock.WaitUntilHeld());
    std::thread stopper([&] { WTEnable(h, 0); });
    ASSERT_TRUE(WaitUntil([] { return Signalled(CLoadedDriver::Worker().StopEvent()); }));
    // The caller waits without spinning: while the worker is held, the
    // process uses next to no processor time.
    const double cpu0 = ProcessCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpuMs = ProcessCpuMs() - cpu0;
    EXPECT_LT(cpuMs, 100.0);
    d.m_clock.Release();
    stopper.join();
    EXPECT_EQ(d.m_line.CountOps(ESerialOp::SetBreak), 0u);
    EXPECT_GE(d.m_clock.CutPauses(), 1);
    EXPECT_FALSE(d.m_line.IsOpen());
    EXPECT_EQ(d.m_clock.PeriodDepth(), 0);
    EXPECT_EQ(d.m_line.Reads(), 0u);
    WTClose(h);
}

// A port whose error query fails is taken as gone: the stroke ends with its
// pen-up point and leave message, the port closes, and about once a second
// the open is tried again; reading resumes once the pad is back.
TEST(WorkerPortGone, StrokeEndsPortClosesAndReopensWhenBack) {
    CLoadedDriver d;
    d.m_line.SetIdleWaitMs(20);
    ScriptFrames(d.m_line, 2001, 1, {{10, 20, 50}, {11, 21, 50}, {12, 22, 50}}, 1);
    const padframes::Bytes f4 = FrameFor(1, {13, 23, 50}, 4);
    d.m_line.AddBytesAt(2004, {f4[0]});
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(WaitUntil([] { return CLoadedDriver::Worker().PenUp() == 0; }));
    d.m_line.SetFailing(ESerialOp::ClearErrors);
    d.m_line.SetFailing(ESerialOp::Open);
    ASSERT_TRUE(WaitUntil([&] { return !d.m_line.IsOpen(); }));
    ASSERT_TRUE(WaitUntil([] { return CLoadedDriver::Worker().PenUp() == 1; }));
    std::vector<QueuedPoint> points = CLoadedDriver::TakeQueue();
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.back().width, 0u);  // the pen-up point where the pen was
    EXPECT_EQ(points.back().x, 12);
    ASSERT_TRUE(d.m_window.WaitForCount(8));
    EXPECT_EQ(d.m_window.Messages().back(), LeaveMsg(h));

    // Tried again about once a second (on the manual clock), never spinning.
    ASSERT_TRUE(d.m_line.WaitForOp(ESerialOp::Open, 3));
    std::vector<std::uint32_t> tries;
    for (const SerialCall& c : d.m_line.Calls())
        if (c.op == ESerialOp::Open) tries.push_back(c.timeMs);
    EXPECT_GE(tries[2] - tries[1], 1000u);
    EXPECT_LE(tries[2] - tries[1], 1100u);
    EXPECT_TRUE(Signalled(CLoadedDriver::Worker().RunEvent()));  // the run still stands

    d.m_line.SetFailing(ESerialOp::ClearErrors, false);
    d.m_line.SetFailing(ESerialOp::Open, false);
    ASSERT_TRUE(WaitUntil([&] { return d.m_line.IsOpen(); }));
    const std::uint64_t reads = d.m_line.Reads();
    ASSERT_TRUE(d.m_line.WaitForReads(reads + 2));
    WTClose(h);
    EXPECT_FALSE(d.m_line.IsOpen());
    EXPECT_EQ(d.m_clock.PeriodDepth(), 0);
}

// One reader per port: while another reader holds the port's lock the
// port is not opened at all, and the lock is asked for again about once a
// second, as a port that does not open is tried; once it is free the port
// opens, the lock held exactly while it is open. The report says how the
// port stands at each step: held (by whom), open with no byte yet, bytes
// arrived, closed; a port that does not open, with the system's reason.
TEST(WorkerRun, APortAnotherReaderHoldsIsNotOpenedUntilItsLockIsFree) {
    CScratchDir dir("inkslab-port-lock");
    const std::string log = (dir.Path() / "driver.log").string();
    DriverSettings settings;
    settings.traceFile = log.c_str();
    CLoadedDriver d(settings);
    d.m_line.SetLockHolder(4242);
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(WaitUntil([&] { return d.m_line.LockTries() >= 3; }));
    EXPECT_EQ(d.m_line.CountOps(ESerialOp::Open), 0u);
    EXPECT_EQ(d.m_clock.PeriodDepth(), 0);
    const PortReport held = CLoadedDriver::Worker().Port();
    EXPECT_EQ(held.state, EPortState::kHeld);
    EXPECT_EQ(held.holder, 4242u);
    // Tried again about once a second, on the manual clock; the log names
    // the holder once.
    EXPECT_GE(d.m_clock.NowMs(), 1000u + 2000u);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string said = "port COM3 is held by process 4242, another reader of the pad";
    EXPECT_NE(text.find(said), std::string::npos) << text;
    EXPECT_EQ(text.find(said), text.rfind(said));

    d.m_line.SetLockHolder(0);
    ASSERT_TRUE(d.m_line.WaitForReads(1));
    EXPECT_TRUE(d.m_line.LockHeld());
    EXPECT_EQ(CLoadedDriver::Worker().Port().state, EPortState::kSilent);
    ScriptFrames(d.m_line, d.m_clock.NowMs() + 10, 1, {{10, 20, 50}}, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(
        WaitUntil([] { return CLoadedDriver::Worker().Port().state == EPortState::kPadAnswers; }));

    WTEnable(h, 0);
    EXPECT_FALSE(d.m_line.IsOpen());
    EXPECT_FALSE(d.m_line.LockHeld());
    EXPECT_EQ(CLoadedDriver::Worker().Port().state, EPortState::kClosed);

    d.m_line.SetFailing(ESerialOp::Open);
    WTEnable(h, 1);
    ASSERT_TRUE(d.m_line.WaitForOp(ESerialOp::Open, 2));
    // Between the tries the lock is given back.
    PortReport failed;
    ASSERT_TRUE(WaitUntil([&] {
        failed = CLoadedDriver::Worker().Port();
        return failed.state == EPortState::kNotOpening && !d.m_line.LockHeld();
    }));
    EXPECT_STRNE(failed.reason.data(), "");
    WTClose(h);
    EXPECT_FALSE(d.m_line.LockHeld());
}

}  // namespace
