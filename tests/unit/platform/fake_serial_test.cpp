// The scripted line's timing rules, which the worker's tests rely on.
#include "support/fake_serial.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Reads a scripted serial line one byte at a time on a manual clock and checks both what each read
// gives and where it leaves the clock. The tests queue bytes for given clock times and read
// through ReadOne, which packs the success flag, count and byte into a Read. A read can succeed
// and still be empty, so ok and count have to be looked at separately. Two tests put the reads on
// a second thread while the test adds the bytes.
struct Read {
    bool ok;
    std::uint32_t count;
    std::uint8_t byte;
};

Read ReadOne(CScriptedSerial& s, platform::Port p) {
    Read r{false, 0, 0};
    r.ok = s.ReadByte(p, &r.byte, &r.count);
    return r;
}

TEST(ScriptedSerial, BytesArriveOnTheManualClock) {
    CManualClock clock(1000);
    CScriptedSerial line(clock);
    platform::Port p = line.Open("COM1");
    ASSERT_NE(p, nullptr);
    line.AddBytesAt(1000, {0xC4});
    line.AddBytesAt(1030, {0x11});  // within one time-out
    line.AddBytesAt(1200, {0x22});  // after a silence

    Read r = ReadOne(line, p);
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.byte, 0xC4);
    EXPECT_EQ(clock.NowMs(), 1000u);

    r = ReadOne(line, p);  // waits for the byte: the clock moves to it
    EXPECT_EQ(r.byte, 0x11);
    EXPECT_EQ(clock.NowMs(), 1030u);

    // The wait starts at 1030 and ends 50 ms later at 1080, well short of the byte due at 1200.
    r = ReadOne(line, p);  // nothing within 50 ms: empty after the time-out
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(clock.NowMs(), 1080u);
    EXPECT_EQ(line.EmptyReads(), 1u);

    clock.Set(1200);
    r = ReadOne(line, p);
    EXPECT_EQ(r.byte, 0x22);
    EXPECT_TRUE(line.WaitUntilConsumed(0));
    line.Close(p);
}

TEST(ScriptedSerial, FailuresBadHandlesAndSharing) {
    CManualClock clock;
    CScriptedSerial line(clock);
    platform::Port p = line.Open("COM2");
    EXPECT_EQ(line.Open("COM2"), nullptr);  // held: no second handle
    line.SetFailing(ESerialOp::ReadByte);
    EXPECT_FALSE(ReadOne(line, p).ok);
    // The scripted failure is cleared first, so the next failed read can only come from the closed
    // handle.
    line.SetFailing(ESerialOp::ReadByte, false);
    line.Close(p);
    EXPECT_FALSE(ReadOne(line, p).ok);  // closed handle
    // One, not two: the scripted failure above went through a good handle and is not counted.
    EXPECT_EQ(line.BadHandleCalls(), 1u);
    line.SetOnlyPort("COM4");
    EXPECT_EQ(line.Open("COM2"), nullptr);
    EXPECT_NE(line.Open("COM4"), nullptr);
}

TEST(ScriptedSerial, ReaderThreadConsumesWhatTheTestAdds) {
    CManualClock clock;
    CScriptedSerial line(clock);
    platform::Port p = line.Open("COM1");
    std::atomic<bool> stop{false};
    std::atomic<int> got{0};
    std::thread reader([&] {
        while (!stop) {
            Read r = ReadOne(line, p);
            if (r.count) ++got;
        }
    });
    for (int i = 0; i < 100; ++i) line.AddBytesAfter(3, {1, 2, 3}, 1);
    EXPECT_TRUE(line.WaitUntilConsumed());
    // Stopping before everything is consumed could end the reader early and leave got short of 100
    // * 3 = 300.
    stop = true;
    reader.join();
    EXPECT_EQ(got.load(), 300);
}

TEST(ScriptedSerial, IdleWaitHoldsTheClockUntilBytesCome) {
    CManualClock clock(1000);
    CScriptedSerial line(clock);
    line.SetIdleWaitMs(5000);
    platform::Port p = line.Open("COM1");
    Read r{};
    std::thread reader([&] { r = ReadOne(line, p); });
    // Real time, not clock time: it lets the reader get into its read before there is a byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    line.AddBytesAfter(0, {0x07});
    reader.join();
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.byte, 0x07);
    // An empty read would have moved the clock on by its time-out, so an unchanged 1000 shows that
    // the reader was held.
    EXPECT_EQ(clock.NowMs(), 1000u);
}

}  // namespace
