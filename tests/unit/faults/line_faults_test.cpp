// A line that misbehaves, on the scripted line: noise, the pad at a speed
// the port is not set to, and a pad that sends data bytes without end.
// Whatever arrives, the driver queues only points on the pad, announces
// each one once, keeps its proximity messages in pairs, and decodes a clean
// stroke again once the line is clean.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/loaded_driver.h"
#include "unit/acquisition/worker_frames.h"
#include "wintab/wintab_api.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A clean stroke near (x0, y0): small steps with the pen down, then one
// frame with the pen lifted.
std::vector<PenSample> Stroke(int x0, int y0, int n) {
    std::vector<PenSample> s;
    for (int i = 0; i < n; ++i) s.push_back({x0 + 3 * i, y0 - 2 * i, 40 + i % 60});
    s.push_back({x0 + 3 * n, y0 - 2 * n, 0});
    return s;
}

Bytes Frames(int mode, const std::vector<PenSample>& samples, int firstNumber) {
    Bytes out;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Bytes f = FrameFor(mode, samples[i], firstNumber + static_cast<int>(i));
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// What the bits of bytes sent at txBaud (8N1, back to back) look like to a
// receiver at rxBaud: it waits for a start bit, samples eight data bits at
// their middles by its own clock and delivers the byte, framing error or not.
Bytes AtWrongSpeed(const Bytes& sent, double txBaud, double rxBaud) {
    std::vector<int> bits;  // line level per transmitted bit
    for (int i = 0; i < 4; ++i) bits.push_back(1);
    for (std::uint8_t b : sent) {
        bits.push_back(0);
        for (int k = 0; k < 8; ++k) bits.push_back((b >> k) & 1);
        bits.push_back(1);
    }
    for (int i = 0; i < 12; ++i) bits.push_back(1);
    const double rxBit = txBaud / rxBaud;  // a receiver bit in transmitted bits
    auto level = [&](double t) {
        const auto i = static_cast<std::size_t>(t);
        return i < bits.size() ? bits[i] : 1;
    };
    Bytes got;
    double t = 0;
    const double step = rxBit / 16;  // the receiver looks 16 times per bit
    while (t < bits.size()) {
        if (level(t) != 0) {
            t += step;
            continue;
        }
        std::uint8_t b = 0;
        for (int k = 0; k < 8; ++k)
            if (level(t + rxBit * (1.5 + k))) b |= static_cast<std::uint8_t>(1u << k);
        got.push_back(b);
        t += rxBit * 9.5;  // to the middle of the stop bit, then hunt again
    }
    return got;
}

struct Outcome {
    std::vector<QueuedPoint> points;
    std::vector<RecordedMessage> messages;
};

// Runs the bytes through the worker as one burst per chunk and returns what
// was queued and posted, once the line has been silent.
Outcome RunLine(int mode, const std::vector<Bytes>& chunks) {
    DriverSettings s;
    s.protocolMode = mode;
    CLoadedDriver d(s);
    EXPECT_TRUE(d.Loaded());
    std::uint32_t at = 2001;
    for (const Bytes& c : chunks) {
        d.m_line.AddBytesAt(at, c);
        at += 100;  // silence between chunks: a pass after each
    }
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(d.m_line.WaitUntilConsumed(20000));
    // The last byte's silence pass has run once the clock is well past it.
    EXPECT_TRUE(WaitUntil([&] { return d.m_clock.NowMs() > at + 200; }, 20000));
    // Taken while the worker idles on the silent line: disabling would
    // flush the queue.
    Outcome o;
    o.points = CLoadedDriver::TakeQueue();
    o.messages = d.m_window.Messages();
    WTClose(h);
    return o;
}

// Points on the pad, one WT_PACKET each, proximity in enter/leave pairs with
// a pen-up point before each leave.
void ExpectConsistent(const Outcome& o) {
    std::size_t packets = 0;
    bool inside = false;
    for (std::size_t i = 2; i < o.messages.size(); ++i) {  // after the open messages
        const RecordedMessage& m = o.messages[i];
        if (m.msg == WT_PACKET) {
            EXPECT_TRUE(inside) << "packet outside proximity at message " << i;
            ++packets;
        } else if (m.msg == WT_PROXIMITY) {
            const bool enter = static_cast<std::uint32_t>(m.lParam) == kProximityEnter;
            EXPECT_TRUE(enter || static_cast<std::uint32_t>(m.lParam) == kProximityLeave);
            EXPECT_NE(enter, inside) << "proximity out of pairs at message " << i;
            inside = enter;
        }
    }
    EXPECT_EQ(packets, o.points.size());
    for (std::size_t i = 0; i < o.points.size(); ++i) {
        const QueuedPoint& p = o.points[i];
        EXPECT_GE(p.x, -2047);
        EXPECT_LE(p.x, 2048);
        EXPECT_GE(p.y, -2047);
        EXPECT_LE(p.y, 2048);
        EXPECT_LE(p.width, 255u);
    }
}

// The clean stroke sent last arrives, in order, at the end of the queue:
// all of it but the frames a decoder needs to find its step again, then the
// pen-up point.
void ExpectStrokeAtTheEnd(const Outcome& o, const std::vector<PenSample>& stroke,
                          std::size_t mayLose) {
    ASSERT_FALSE(o.points.empty());
    EXPECT_EQ(o.points.back().width, 0u);
    std::vector<QueuedPoint> down;
    for (const QueuedPoint& p : o.points)
        if (p.width != 0) down.push_back(p);
    // The stroke's pen-down samples (its last one is the lift).
    std::vector<PenSample> sent(stroke.begin(), stroke.end() - 1);
    std::size_t matched = 0;
    while (matched < sent.size() && matched < down.size()) {
        const PenSample& s = sent[sent.size() - 1 - matched];
        const QueuedPoint& p = down[down.size() - 1 - matched];
        if (p.x != s.x || p.y != s.y || p.width != static_cast<std::uint32_t>(s.pressure)) break;
        ++matched;
    }
    EXPECT_GE(matched + mayLose, sent.size());
}

struct LineCase {
    const char* name;
    int mode;
    // Frames numbered from 1 before the fault, then the fault's bytes.
    Bytes (*fault)(int mode);
};

Bytes Noise(int) {
    std::mt19937 rng(7);
    Bytes b(20000);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

Bytes EndlessData(int) { return Bytes(300000, 0x2A); }

// The pad talks at 9600 while the port is set to 115200, and the other way.
Bytes SlowPadFastPort(int mode) {
    return AtWrongSpeed(Frames(mode, Stroke(-500, 300, 200), 1), 9600, 115200);
}
Bytes FastPadSlowPort(int mode) {
    return AtWrongSpeed(Frames(mode, Stroke(-500, 300, 200), 1), 115200, 9600);
}

class LineFaultTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineFaultTest, GarbageGivesOnlySoundPointsAndACleanStrokeDecodesAfterIt) {
    const LineCase& c = GetParam();
    const std::vector<PenSample> before = Stroke(100, 100, 30);
    const std::vector<PenSample> after = Stroke(-300, -200, 40);
    // Long frames carry numbers: the stroke after the fault goes on from
    // where the pad's count has got to.
    const Outcome o =
        RunLine(c.mode, {Frames(c.mode, before, 1), c.fault(c.mode), Frames(c.mode, after, 1000)});
    ExpectConsistent(o);
    // A long-frame decoder drops the first frame after garbage (its number
    // does not follow) and may drop one more (a checksum failure costs two).
    ExpectStrokeAtTheEnd(o, after, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LineFaultTest,
    ::testing::Values(LineCase{"NoiseLongFrames", 1, &Noise},
                      LineCase{"NoiseShortFrames", 2, &Noise},
                      LineCase{"EndlessDataLongFrames", 1, &EndlessData},
                      LineCase{"EndlessDataShortFrames", 2, &EndlessData},
                      LineCase{"SlowPadFastPortLongFrames", 1, &SlowPadFastPort},
                      LineCase{"SlowPadFastPortShortFrames", 2, &SlowPadFastPort},
                      LineCase{"FastPadSlowPortLongFrames", 1, &FastPadSlowPort},
                      LineCase{"FastPadSlowPortShortFrames", 2, &FastPadSlowPort}),
    [](const auto& info) { return std::string(info.param.name); });

// An endless run of data bytes: no sample pass runs while bytes keep
// coming, so the driver queues and posts nothing for them, and the decoder's
// buffer wraps instead of growing.
TEST(LineFaults, EndlessDataQueuesNothingWhileItLasts) {
    const Outcome o = RunLine(1, {EndlessData(1)});
    EXPECT_TRUE(o.points.empty());
    EXPECT_EQ(o.messages.size(), 2u);  // the open messages only
}

}  // namespace
