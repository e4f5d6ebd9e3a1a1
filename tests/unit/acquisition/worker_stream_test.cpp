// The acquisition worker on the scripted line: what it queues and posts for
// a stream of frames, and when.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "acquisition/acquisition_worker.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"
#include "decoding/sampling_step.h"
#include "support/loaded_driver.h"
#include "unit/acquisition/worker_frames.h"
#include "wintab/wintab_api.h"

namespace {

constexpr UINT kBase = 0x100;
constexpr UINT kStatus = 0x5;
constexpr std::uint8_t kKey[5] = {0x11, 0x22, 0x33, 0x44, 0x55};

// Three pen-down samples, then one without pressure.
const std::vector<PenSample> kStroke = {
    {100, -50, 60}, {110, -40, 61}, {120, -30, 62}, {130, -20, 0}};

struct ModeCase {
    const char* name;
    int mode;
    const std::uint8_t* key;
    // Stamps of the three points (decoded as the next frame's header comes,
    // one per millisecond from 2002) and of the pen-up point: the pass
    // after silence runs one read time-out (50 ms) and the 1 ms sleep
    // after the empty read past the last byte at 2004.
    std::vector<std::uint32_t> times;
};

class WorkerModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WorkerModeTest, OneStrokeQueuesItsPointsAndPostsTheSequence) {
    const ModeCase& c = GetParam();
    DriverSettings s;
    s.protocolMode = c.mode;
    s.padKey = c.key;
    CLoadedDriver d(s);
    ASSERT_TRUE(d.Loaded());
    ScriptFrames(d.m_line, 2001, c.mode, kStroke, 1, c.key);

    LOGCONTEXTA ctx = CLoadedDriver::MakeContext(kBase, kStatus);
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(d.m_window.WaitForCount(8));

    // Each frame's bytes arrive together: after its first byte the rest is
    // taken in one read of what waits, and every point, stamp and message
    // stays that of one byte at a time.
    EXPECT_GT(d.m_line.WaitingReads(), 0u);
    std::vector<QueuedPoint> expected = {{100, -50, 60, c.times[0]},
                                         {110, -40, 61, c.times[1]},
                                         {120, -30, 62, c.times[2]},
                                         {120, -30, 0, c.times[3]}};
    EXPECT_EQ(CLoadedDriver::TakeQueue(), expected);

    WTClose(h);
    // The context's base moves the open and close messages only; the
    // worker's numbers are fixed.
    std::vector<RecordedMessage> messages = {OpenMsg(h, kBase, kStatus),
                                             OpenProximityMsg(h, kBase),
                                             EnterMsg(h),
                                             PacketMsg(h),
                                             PacketMsg(h),
                                             PacketMsg(h),
                                             PacketMsg(h),
                                             LeaveMsg(h),
                                             CloseMsg(h, kBase, kStatus)};
    EXPECT_EQ(d.m_window.Messages(), messages);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WorkerModeTest,
    ::testing::Values(ModeCase{"ScrambledLongFrames", 0, kKey, {2002, 2004, 2007, 2055}},
                      ModeCase{"PlainLongFrames", 1, nullptr, {2002, 2004, 2007, 2055}},
                      // 10 ms steps within a burst
                      ModeCase{"ShortFrames", 2, nullptr, {2002, 2012, 2022, 2055}},
                      ModeCase{"UndefinedModeShortFrames", 6, nullptr, {2002, 2004, 2007, 2055}}),
    [](const auto& info) { return std::string(info.param.name); });

// A read that comes back empty while the next frame has arrived (the system
// lagging on a loaded machine, not 50 ms without a byte) is no silence: the
// stroke goes on, whole.
TEST(WorkerLaggingRead, AnEmptyReadWithBytesWaitingDoesNotEndTheStroke) {
    DriverSettings s;
    s.protocolMode = 1;
    CLoadedDriver d(s);
    ASSERT_TRUE(d.Loaded());
    ScriptFrames(d.m_line, 2001, 1, kStroke);
    d.m_line.LagReadAt(2003);  // the third frame's read
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(d.m_window.WaitForCount(8));
    EXPECT_EQ(d.m_line.LaggedReads(), 1u);
    std::vector<std::array<int, 3>> got;
    for (const QueuedPoint& p : CLoadedDriver::TakeQueue())
        got.push_back({p.x, p.y, static_cast<int>(p.width)});
    const std::vector<std::array<int, 3>> whole = {
        {100, -50, 60}, {110, -40, 61}, {120, -30, 62}, {120, -30, 0}};
    EXPECT_EQ(got, whole);
    WTClose(h);
}

// Bytes that arrive together, read together or one at a time: the same
// points, stamps and messages, in every frame kind. The stream mixes whole
// strokes, frames split across arrivals, line noise and pauses longer than
// the read time-out.
class WorkerBurstTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WorkerBurstTest, BurstsGiveWhatSingleBytesGive) {
    const ModeCase& c = GetParam();
    struct Run {
        std::vector<QueuedPoint> points;
        std::vector<RecordedMessage> messages;
        std::uint64_t waitingReads = 0;
    };
    auto run = [&](bool countsWaiting) {
        DriverSettings s;
        s.protocolMode = c.mode;
        s.padKey = c.key;
        s.sumLen = 3;
        CLoadedDriver d(s);
        d.m_line.SetCountsWaiting(countsWaiting);
        std::vector<PenSample> samples;
        for (int i = 0; i < 40; ++i)
            samples.push_back({100 + 3 * i, -50 + 2 * i, (i % 13) < 9 ? 40 + i : 0});
        ScriptFrames(d.m_line, 2001, c.mode, samples, 1, c.key);
        // A frame split over two arrivals, noise, then a pause and more.
        const padframes::Bytes split = FrameFor(c.mode, {300, 40, 70}, 41, c.key);
        d.m_line.AddBytesAt(2100, padframes::Bytes(split.begin(), split.begin() + 3));
        d.m_line.AddBytesAt(2101, padframes::Bytes(split.begin() + 3, split.end()));
        d.m_line.AddBytesAt(2102, {0x00, 0x13, 0x7F, 0x01});
        ScriptFrames(d.m_line, 2300, c.mode, {{310, 45, 60}, {312, 46, 61}, {314, 47, 0}}, 42,
                     c.key);
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
        HCTX h = WTOpenA(d.Window(), &ctx, 1);
        EXPECT_TRUE(d.m_line.WaitUntilConsumed());
        EXPECT_TRUE(d.m_line.WaitForReads(d.m_line.Reads() + 5));  // into the silence
        Run r;
        r.points = CLoadedDriver::TakeQueue();  // before the close flushes them
        WTClose(h);
        r.messages = d.m_window.Messages();
        r.waitingReads = d.m_line.WaitingReads();
        return r;
    };
    const Run single = run(false);
    const Run bursts = run(true);
    EXPECT_EQ(single.waitingReads, 0u);
    EXPECT_GT(bursts.waitingReads, 0u);
    EXPECT_GT(single.points.size(), 30u) << "the stream makes strokes";
    EXPECT_EQ(bursts.points, single.points);
    // Handles differ between the two loads; everything else is compared.
    ASSERT_EQ(bursts.messages.size(), single.messages.size());
    for (std::size_t i = 0; i < single.messages.size(); ++i) {
        EXPECT_EQ(bursts.messages[i].sent, single.messages[i].sent) << i;
        EXPECT_EQ(bursts.messages[i].msg, single.messages[i].msg) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkerBurstTest,
                         ::testing::Values(ModeCase{"ScrambledLongFrames", 0, kKey, {}},
                                           ModeCase{"PlainLongFrames", 1, nullptr, {}},
                                           ModeCase{"ShortFrames", 2, nullptr, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The silent line gets one sample pass, one read time-out after the last
// byte, and no more until a byte comes again. In plain long frames the pass
// delivers the frame still in the buffer; the next header drops it again
// (its number repeats), which ends the stroke at that header's time.
TEST(WorkerSilence, OneExtraPassOneTimeOutAfterTheLastByte) {
    CLoadedDriver d;
    ScriptFrames(d.m_line, 2001, 1, {{10, 20, 50}, {11, 21, 50}, {12, 22, 50}}, 1);
    ScriptFrames(d.m_line, 3001, 1, {{30, 40, 50}, {31, 41, 50}, {32, 42, 50}}, 4);

    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(d.m_window.WaitForCount(12));

    std::vector<QueuedPoint> expected = {
        {10, 20, 50, 2002}, {11, 21, 50, 2004}, {12, 22, 50, 2054},  // the pass after silence
        {12, 22, 0, 3001},  // the pen-up point: no second pass in the gap
        {30, 40, 50, 3003}, {31, 41, 50, 3006}, {32, 42, 50, 3054}};
    EXPECT_EQ(CLoadedDriver::TakeQueue(), expected);

    WTClose(h);
    std::vector<RecordedMessage> messages = {
        OpenMsg(h),   OpenProximityMsg(h), EnterMsg(h), PacketMsg(h), PacketMsg(h), PacketMsg(h),
        PacketMsg(h), LeaveMsg(h),         EnterMsg(h), PacketMsg(h), PacketMsg(h), PacketMsg(h),
        LeaveMsg(h),  // the quit request closes the outstanding enter
        CloseMsg(h)};
    EXPECT_EQ(d.m_window.Messages(), messages);
}

// The pen state outlives the worker; the new worker's last point is zero.
TEST(WorkerPenState, PenDownAcrossWorkersEndsWithAPenUpPointAtTheOrigin) {
    CLoadedDriver d;
    ScriptFrames(d.m_line, 2001, 1, {{10, 20, 50}, {11, 21, 50}, {12, 22, 50}}, 1);
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h1 = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(d.m_window.WaitForCount(6));
    WTClose(h1);
    EXPECT_EQ(CLoadedDriver::Worker().PenUp(), 0);
    EXPECT_EQ(d.m_window.Messages().back(), CloseMsg(h1));
    d.m_window.Clear();

    // Its header drops the frame left in the decoder: a pen-up sample.
    d.m_line.AddBytesAfter(1000, FrameFor(1, {60, 70, 50}, 4));
    const std::uint32_t arrival = d.m_clock.NowMs() + 1000;
    HCTX h2 = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_NE(h2, h1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(d.m_window.WaitForCount(6));

    std::vector<QueuedPoint> expected = {{0, 0, 0, arrival}, {60, 70, 50, arrival + 51}};
    EXPECT_EQ(CLoadedDriver::TakeQueue(), expected);
    WTClose(h2);
    std::vector<RecordedMessage> messages = {OpenMsg(h2),  OpenProximityMsg(h2), PacketMsg(h2),
                                             LeaveMsg(h2), EnterMsg(h2),         PacketMsg(h2),
                                             LeaveMsg(h2), CloseMsg(h2)};
    EXPECT_EQ(d.m_window.Messages(), messages);
}

// Key learning only: the key is learnt, nothing is queued or posted.
TEST(WorkerKeyLearning, ModeThreeLearnsTheKeyAndPostsNothing) {
    DriverSettings s;
    s.protocolMode = 3;
    CLoadedDriver d(s);
    const std::uint8_t key[5] = {0x21, 0x43, 0x65, 0x07, 0x19};
    for (int n = 1; n <= 5; ++n)
        d.m_line.AddBytesAt(2000 + n, padframes::KeyFrame(key, kLearningMask, n));
    // A lone header completes the last key frame. Key frames would be
    // samples with pressure in the other long-frame modes.
    d.m_line.AddBytesAt(2010, {0xC4});

    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    EXPECT_TRUE(d.m_line.WaitForReads(d.m_line.Reads() + 20));  // well into the silence
    EXPECT_EQ(PacketQueue().Count(), 0);
    WTClose(h);

    // The worker has ended: its decoder may be read.
    const BYTE* learnt = CLoadedDriver::Worker().LongDecoder().Key();
    EXPECT_EQ(std::vector<std::uint8_t>(learnt, learnt + 5),
              std::vector<std::uint8_t>(key, key + 5));
    std::vector<RecordedMessage> messages = {OpenMsg(h), OpenProximityMsg(h), CloseMsg(h)};
    EXPECT_EQ(d.m_window.Messages(), messages);
}

TEST(SelectDecoder, PicksTheDecoderAndDescramblingByMode) {
    CLoadedDriver d;
    struct Case {
        int mode;
        bool longFrames;
        BOOL descrambleBefore;
        BOOL descrambleAfter;
    };
    const Case cases[] = {
        {0, true, 0, 1},  {1, true, 1, 0},  {3, true, 1, 1},   {3, true, 0, 0},
        {2, false, 1, 1}, {4, false, 0, 0}, {-1, false, 1, 1},
    };
    CFrameDecoder& shortDecoder = CLoadedDriver::Worker().ShortDecoder();
    CLongFrameDecoder& longDecoder = CLoadedDriver::Worker().LongDecoder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        longDecoder.SetDescramble(c.descrambleBefore);
        CSamplingStep step;
        step.SelectMode(c.mode, 0, shortDecoder, longDecoder);
        CFrameDecoder* chosen = step.Decoder();
        EXPECT_EQ(chosen, c.longFrames ? static_cast<CFrameDecoder*>(&longDecoder) : &shortDecoder);
        EXPECT_EQ(longDecoder.Descrambling(), c.descrambleAfter);
    }
}

}  // namespace
