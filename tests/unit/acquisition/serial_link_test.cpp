#include "acquisition/serial_link.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/driver_state.h"
#include "support/fake_serial.h"
#include "support/manual_clock.h"

namespace {

using Op = ESerialOp;

class SerialLinkTest : public ::testing::Test {
protected:
    SerialLinkTest() {
        m_state.nPortNumber = 3;
        m_state.nPortSpeed = 115200;
        // Mode 1 sends break pulses, so a successful open in these tests also makes SetBreak calls
        // after the purge unless a test changes the mode.
        m_state.nProtocolMode = 1;
    }
    // What the worker does: ask for 1 ms resolution, then open.
    platform::Port Open() {
        // OpenPort does not take the resolution itself but gives it back on failure, so without
        // this call the PeriodDepth checks would not balance.
        m_clock.BeginPeriod();
        return OpenPort(&m_state);
    }

    // Declaration order matters: the serial fake is built on the clock, and the installers point
    // to both. Members are destroyed in reverse, so the installers go before the objects they
    // point to.
    CManualClock m_clock{1000};
    CScriptedSerial m_serial{m_clock};
    CClockInstall m_clockInstall{&m_clock};
    CSerialInstall m_serialInstall{&m_serial};
    DriverState m_state{};
};

// The calls of a successful open up to the purge, in order. The failure rows cut prefixes from
// this list, so a new step in the open must be added at its right place here.
const std::vector<Op> kConfigure = {Op::Open,        Op::GetSettings,   Op::SetSettings,
                                    Op::SetTimeouts, Op::SetQueueSizes, Op::SetEventMask,
                                    Op::PurgeReceive};

TEST_F(SerialLinkTest, OpenConfiguresTheLine) {
    platform::LineSettings before{};
    before.dcbLength = 28;
    before.baudRate = 9600;
    before.flags = 0xFFFFFFFFu;  // every bit set: the mask must clear the right ones
    // These limits and the special characters below must survive the open; speed, byte size,
    // parity and stop bits differ from what the open writes, so a value left unchanged would show.
    before.xonLim = 11;
    before.xoffLim = 22;
    before.byteSize = 7;
    before.parity = 2;
    before.stopBits = 2;
    before.xonChar = 1;
    before.xoffChar = 2;
    before.errorChar = 3;
    before.eofChar = 4;
    before.evtChar = 5;
    m_serial.SetLineSettings(before);

    platform::Port port = Open();
    ASSERT_NE(port, nullptr);
    std::vector<SerialCall> calls = m_serial.Calls();
    std::vector<Op> ops = m_serial.Ops();
    ASSERT_GE(ops.size(), kConfigure.size());
    // Only the front is compared, because the break calls of mode 1 follow; the size check above
    // keeps the iterator range valid.
    EXPECT_EQ(std::vector<Op>(ops.begin(), ops.begin() + kConfigure.size()), kConfigure);

    EXPECT_EQ(calls[0].name, "COM3");
    EXPECT_EQ(calls[1].dcbLengthIn, 28u);
    const platform::LineSettings& w = calls[2].settings;
    EXPECT_EQ(w.baudRate, 115200u);
    // With all bits set this gives 0xFFFF9011: the mask clears 0x6FEE, and the OR adds nothing
    // new. The bits that must be switched on are proved by the test that starts from zero.
    EXPECT_EQ(w.flags, (0xFFFFFFFFu & 0xFFFF9011u) | 0x1011u);
    EXPECT_TRUE(calls[2].dtr);
    EXPECT_TRUE(calls[2].rts);
    EXPECT_EQ(w.byteSize, 8);
    EXPECT_EQ(w.parity, 0);
    EXPECT_EQ(w.stopBits, 0);
    EXPECT_EQ(w.xonLim, 11);
    EXPECT_EQ(w.xoffLim, 22);
    EXPECT_EQ(w.xonChar, 1);
    EXPECT_EQ(w.xoffChar, 2);
    EXPECT_EQ(w.errorChar, 3);
    EXPECT_EQ(w.eofChar, 4);
    EXPECT_EQ(w.evtChar, 5);

    const platform::LineTimeouts& t = calls[3].timeouts;
    EXPECT_EQ(t.readIntervalTimeout, 0u);
    EXPECT_EQ(t.readTotalTimeoutMultiplier, 0u);
    // With no interval or per-byte part, a read waits at most 50 ms in total, however many bytes
    // it asks for.
    EXPECT_EQ(t.readTotalTimeoutConstant, 50u);
    EXPECT_EQ(t.writeTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.writeTotalTimeoutConstant, 0u);
    EXPECT_EQ(calls[4].inQueue, 32000u);
    EXPECT_EQ(calls[4].outQueue, 32000u);
    EXPECT_EQ(calls[5].mask, 0u);

    EXPECT_TRUE(m_serial.Dtr());
    EXPECT_TRUE(m_serial.Rts());
    EXPECT_EQ(m_clock.PeriodDepth(), 1);  // held while the port is open
    EXPECT_EQ(m_serial.BadHandleCalls(), 0u);
    ClosePort(&port);
}

TEST_F(SerialLinkTest, OpenWithClearFlagsSetsOnlyTheNeededBits) {
    platform::LineSettings before = m_serial.LineNow();
    before.flags = 0;
    m_serial.SetLineSettings(before);
    platform::Port port = Open();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(m_serial.LineNow().flags, 0x1011u);
    ClosePort(&port);
}

TEST_F(SerialLinkTest, BreakPulsesByMode) {
    struct Row {
        std::int32_t mode;
        bool breaks;
    };
    for (Row row : {Row{0, false}, Row{1, true}, Row{2, true}, Row{3, false}, Row{4, true},
                    Row{-1, true}, Row{99, true}}) {
        SCOPED_TRACE(row.mode);
        // The rows share one line and one clock, so the record is cleared and times are measured
        // from this row's start.
        m_serial.ClearRecord();
        m_state.nProtocolMode = row.mode;
        const std::uint32_t start = m_clock.NowMs();
        platform::Port port = Open();
        ASSERT_NE(port, nullptr);
        std::vector<SerialCall> breaks;
        std::uint32_t purgeAt = 0;
        for (const SerialCall& c : m_serial.Calls()) {
            if (c.op == Op::SetBreak) breaks.push_back(c);
            if (c.op == Op::PurgeReceive) purgeAt = c.timeMs;
        }
        // Configuring takes no clock time; the 200 ms settling pause comes after the purge.
        EXPECT_EQ(purgeAt, start);
        if (row.breaks) {
            ASSERT_EQ(breaks.size(), 4u);
            const bool on[] = {true, false, true, false};
            // Pause 200, break on for 100, off for 200, on for 100: the changes fall at 200, 300,
            // 500 and 600 ms.
            const std::uint32_t at[] = {200, 300, 500, 600};  // after the purge
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(breaks[i].breakOn, on[i]) << i;
                EXPECT_EQ(breaks[i].timeMs - purgeAt, at[i]) << i;
            }
            EXPECT_EQ(m_clock.NowMs() - start, 600u);  // no sleep after the last
        } else {
            EXPECT_TRUE(breaks.empty());
            EXPECT_EQ(m_clock.NowMs() - start, 200u);
        }
        EXPECT_FALSE(m_serial.BreakOn());
        ClosePort(&port);
    }
}

TEST_F(SerialLinkTest, CloseDropsDtrAndRtsAndGivesTimerBack) {
    platform::Port port = Open();
    ASSERT_NE(port, nullptr);
    platform::LineSettings open = m_serial.LineNow();
    m_serial.ClearRecord();
    ClosePort(&port);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(m_serial.Ops(), (std::vector<Op>{Op::GetSettings, Op::SetSettings, Op::Close}));
    std::vector<SerialCall> calls = m_serial.Calls();
    EXPECT_EQ(calls[0].dcbLengthIn, 28u);
    // The mask clears 0x3030, the two-bit DTR and RTS control fields, and keeps the rest: 0x1011
    // would become 0x0001.
    EXPECT_EQ(calls[1].settings.flags, open.flags & 0xFFFFCFCFu);
    EXPECT_FALSE(calls[1].dtr);
    EXPECT_FALSE(calls[1].rts);
    EXPECT_FALSE(m_serial.IsOpen());
    EXPECT_FALSE(m_serial.Dtr());
    EXPECT_FALSE(m_serial.Rts());
    EXPECT_EQ(m_clock.PeriodDepth(), 0);
    EXPECT_EQ(m_serial.BadHandleCalls(), 0u);
}

TEST_F(SerialLinkTest, CloseOnClosedVariableChangesNothing) {
    platform::Port port = nullptr;
    ClosePort(&port);
    EXPECT_EQ(port, nullptr);
    EXPECT_TRUE(m_serial.Calls().empty());
    // No resolution was taken for a port that is not open, so giving one back would upset the
    // count of another holder.
    EXPECT_EQ(m_clock.EndCalls(), 0);
}

TEST_F(SerialLinkTest, CloseStillClosesWhenSettingsCannotBeRead) {
    platform::Port port = Open();
    ASSERT_NE(port, nullptr);
    m_serial.ClearRecord();
    // Set only after the open, which itself fails when the settings cannot be read.
    m_serial.SetFailing(Op::GetSettings);
    ClosePort(&port);
    EXPECT_EQ(m_serial.Ops(), (std::vector<Op>{Op::GetSettings, Op::Close}));
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(m_clock.PeriodDepth(), 0);
}

// Every step whose failure ends the open: what was called up to it, and that
// the port is closed again with the timer resolution given back.
TEST_F(SerialLinkTest, EveryFailureRow) {
    struct Row {
        Op failing;
        std::vector<Op> ops;
    };
    const std::vector<Op> closeWithLines = {Op::GetSettings, Op::SetSettings, Op::Close};
    // Builds the first n configuring calls plus the closing ones. For example, upTo(2, false) is
    // Open, GetSettings, GetSettings, Close: the close tries the settings again, fails again, and
    // skips SetSettings.
    auto upTo = [&](std::size_t n, bool linesReadable) {
        std::vector<Op> v(kConfigure.begin(), kConfigure.begin() + n);
        if (linesReadable)
            v.insert(v.end(), closeWithLines.begin(), closeWithLines.end());
        else
            v.insert(v.end(), {Op::GetSettings, Op::Close});
        return v;
    };
    // A failed Open leaves no port to close, so it stands alone. PurgeReceive has no row because
    // its failure does not end the open.
    const Row rows[] = {
        {Op::Open, {Op::Open}},
        {Op::GetSettings, upTo(2, false)},
        {Op::SetSettings, upTo(3, true)},
        {Op::SetTimeouts, upTo(4, true)},
        {Op::SetQueueSizes, upTo(5, true)},
        {Op::SetEventMask, upTo(6, true)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(SerialOpName(row.failing));
        m_serial.ClearRecord();
        m_serial.SetFailing(row.failing);
        // Read before the helper takes the resolution, so an equal depth afterwards shows that the
        // failed open gave it back.
        const int depthBefore = m_clock.PeriodDepth();
        const std::uint32_t start = m_clock.NowMs();
        EXPECT_EQ(Open(), nullptr);
        // The step keeps failing through the close inside OpenPort, and is restored here so that
        // the next row fails at its own step only.
        m_serial.SetFailing(row.failing, false);
        EXPECT_EQ(m_serial.Ops(), row.ops);
        EXPECT_FALSE(m_serial.IsOpen());
        EXPECT_EQ(m_clock.PeriodDepth(), depthBefore);
        EXPECT_EQ(m_clock.NowMs(), start);  // no settling pause on a failed open
        EXPECT_EQ(m_serial.BadHandleCalls(), 0u);
    }
}

// A port whose settings cannot be read is closed without touching DTR/RTS.
TEST_F(SerialLinkTest, UnreadableSettingsLeaveControlLinesAlone) {
    m_serial.SetFailing(Op::GetSettings);
    EXPECT_EQ(Open(), nullptr);
    for (const SerialCall& c : m_serial.Calls()) EXPECT_NE(c.op, Op::SetSettings);
}

TEST_F(SerialLinkTest, UnexaminedStepsDoNotStopTheOpen) {
    m_serial.SetFailing(Op::PurgeReceive);
    m_serial.SetFailing(Op::SetBreak);
    platform::Port port = Open();
    ASSERT_NE(port, nullptr);
    // All four break calls are still made although each one fails.
    EXPECT_EQ(m_serial.CountOps(Op::SetBreak), 4u);
    ClosePort(&port);
    EXPECT_EQ(m_clock.PeriodDepth(), 0);
}

TEST_F(SerialLinkTest, PortHeldElsewhereIsNotOpened) {
    // Another holder has the only handle: no sharing.
    platform::Port other = m_serial.Open("COM3");
    ASSERT_NE(other, nullptr);
    m_serial.ClearRecord();
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(m_clock.PeriodDepth(), 0);
    // Closed on the fake directly, as it was opened: ClosePort would also give back a timer
    // resolution that this holder never took.
    m_serial.Close(other);
}

TEST_F(SerialLinkTest, PortNameFromTheNumber) {
    // 12 shows that a two-digit number gets the same plain prefix.
    for (std::int32_t n : {1, 9, 12}) {
        m_serial.ClearRecord();
        m_state.nPortNumber = n;
        platform::Port port = Open();
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(m_serial.Calls()[0].name, "COM" + std::to_string(n));
        ClosePort(&port);
    }
}

// 0 is what the settings give for a name that is no port: nothing is opened,
// not even a port that exists.
TEST_F(SerialLinkTest, ANumberThatNamesNoPortOpensNothing) {
    for (std::int32_t n : {0, -1, 257}) {
        SCOPED_TRACE(n);
        m_serial.SetOnlyPort("COM1");
        m_serial.ClearRecord();
        m_state.nPortNumber = n;
        EXPECT_EQ(Open(), nullptr);
        EXPECT_TRUE(m_serial.Calls().empty());
        EXPECT_EQ(m_clock.PeriodDepth(), 0);
    }
}

TEST_F(SerialLinkTest, OpenPurgesWhatTheLineHeld) {
    m_serial.AddPending({0x01, 0x02, 0x03});
    platform::Port port = Open();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(m_serial.BytesLeft(), 0u);
    ClosePort(&port);
}

}  // namespace
