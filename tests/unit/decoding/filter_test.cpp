/*
 * Feeds points to a decoder's filter and compares the smoothed position, width and speed with
 * worked values. ResetFilter sets the window first; after that the decoder keeps its recent
 * samples between calls, so the order of points matters and a second batch continues the first. A
 * width below the threshold or a jump of more than 250 empties the filter. The last test goes
 * through whole frames instead, to show that decoding and filtering work together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "unit/decoding/drive.h"

using padframes::Bytes;

namespace {
struct Raw {
    int x, y, width;
};
struct Out {
    int x, y, width, speed;
};

// Runs raw samples straight through the filter.
std::vector<Out> Filter(CFrameDecoder& d, const std::vector<Raw>& raw, int threshold) {
    std::vector<Out> out;
    for (const auto& r : raw) {
        CLine line(r.x, r.y, static_cast<std::uint16_t>(r.width));
        // The filter rewrites the line in place, so the results are read back from the same
        // object.
        d.ApplyFilter(&line, threshold);
        out.push_back({line.m_x, line.m_y, line.m_width, line.m_speed});
    }
    return out;
}

void ExpectOut(const std::vector<Out>& got, const std::vector<Out>& want) {
    // Stops this helper on a size mismatch, before the loop could index past the end of got.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << "sample " << i;
        EXPECT_EQ(got[i].y, want[i].y) << "sample " << i;
        EXPECT_EQ(got[i].width, want[i].width) << "sample " << i;
        EXPECT_EQ(got[i].speed, want[i].speed) << "sample " << i;
    }
}
}  // namespace

TEST(Filter, Tables) {
    struct Case {
        const char* what;
        int window, threshold;
        // Widths below the threshold come out as 0 with the raw position kept. This applies before
        // the window does: with window 0, the point 1,1 of width 1 keeps its position, while the
        // points above the threshold become all zeros.
        std::vector<Raw> raw;
        // With window 4 the fifth x is (10 + 20 + 30 + 40) / 4 = 25. Speed averages the distances
        // over three steps: the fourth sample has 30 / 4 = 7, the fifth 60 / 4 = 15. A cut gives
        // the mean position, width 0 and the raw jump as speed: with window 3, (60 + 90 + 400) / 3
        // = 183 and speed 310.
        std::vector<Out> out;
    } cases[] = {
        {"moving average and speed, window 4",
         4,
         5,
         {{0, 0, 50}, {10, 0, 50}, {20, 0, 50}, {30, 0, 50}, {40, 0, 50}, {50, 0, 50}, {60, 0, 50}},
         {{0, 0, 50, 0},
          {5, 0, 50, 0},
          {10, 0, 50, 0},
          {15, 0, 50, 7},
          {25, 0, 50, 15},
          {35, 0, 50, 22},
          {45, 0, 50, 30}}},
        {"one-step distance of 250 passes",
         4,
         5,
         {{0, 0, 50}, {177, 177, 50}},
         {{0, 0, 50, 0}, {88, 88, 50, 0}}},
        {"251 cuts the stroke; the next point starts afresh",
         4,
         5,
         {{0, 0, 50}, {178, 178, 50}, {179, 179, 50}},
         {{0, 0, 50, 0}, {89, 89, 0, 251}, {179, 179, 50, 0}}},
        {"means round toward zero",
         4,
         5,
         {{-3, 3, 50}, {-4, 4, 51}},
         {{-3, 3, 50, 0}, {-3, 3, 50, 0}}},
        {"pressure below the threshold empties the filter",
         4,
         5,
         {{100, 100, 50}, {102, 100, 4}, {104, 100, 5}},
         {{100, 100, 50, 0}, {102, 100, 0, 0}, {104, 100, 5, 0}}},
        {"window 1 passes raw values, speed 0",
         1,
         5,
         {{7, -7, 50}, {200, 9, 60}, {-900, 9, 70}},
         {{7, -7, 50, 0}, {200, 9, 60, 0}, {-900, 9, 70, 0}}},
        {"window 0 zeroes everything",
         0,
         5,
         {{7, -7, 50}, {9, 9, 60}, {1, 1, 1}},
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 0, 0}}},
        {"negative window acts as 0",
         -7,
         5,
         {{7, -7, 50}, {9, 9, 60}},
         {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"window 3: speed stays 0, gate still active",
         3,
         5,
         {{0, 0, 50}, {30, 40, 50}, {60, 80, 50}, {90, 120, 50}, {400, 120, 50}},
         {{0, 0, 50, 0}, {15, 20, 50, 0}, {30, 40, 50, 0}, {60, 80, 50, 0}, {183, 106, 0, 310}}},
        {"threshold 0 lets zero pressure into the averages",
         2,
         0,
         {{10, 10, 40}, {20, 20, 0}, {30, 30, 40}},
         {{10, 10, 40, 0}, {15, 15, 20, 0}, {25, 25, 20, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new decoder for each case keeps samples of one case out of the averages of the next.
        CFrameDecoder d;
        d.ResetFilter(c.window);
        ExpectOut(Filter(d, c.raw, c.threshold), c.out);
    }
}

TEST(Filter, PressureGateKeepsDecodedPosition) {
    CFrameDecoder d;
    d.ResetFilter(4);
    Filter(d, {{0, 0, 50}, {10, 0, 50}}, 5);
    // The jump from 10,0 is far over 250, but the low pressure decides: the raw position comes out
    // instead of a mean. The filter is emptied, while its window of 4 remains.
    const auto out = Filter(d, {{500, -500, 3}}, 5);
    EXPECT_EQ(out[0].x, 500);
    EXPECT_EQ(out[0].y, -500);
    EXPECT_EQ(out[0].width, 0);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.Window(), 4);
}

TEST(Filter, WindowIsCappedAt100AndWorksThere) {
    CFrameDecoder d;
    d.ResetFilter(250);
    EXPECT_EQ(d.Window(), 100);
    // 150 samples x = 0..149 moving 1 unit each: the mean is over the last
    // min(k, 100) values, the speed over the three-step distance 3.
    std::vector<Raw> raw;
    // Widths cycle from 10 to 16, so a mean taken over the wrong number of samples would show.
    for (int i = 0; i < 150; ++i) raw.push_back({i, 0, 10 + i % 7});
    const auto out = Filter(d, raw, 5);
    EXPECT_EQ(d.Count(), 100);
    for (int k = 0; k < 150; ++k) {
        // The samples averaged so far, at most 100: 4 for k = 3, and 100 from k = 99 on.
        const int n = std::min(k + 1, 100);
        int sumX = 0, sumW = 0;
        for (int i = k + 1 - n; i <= k; ++i) {
            sumX += i;
            sumW += 10 + i % 7;
        }
        EXPECT_EQ(out[k].x, sumX / n) << k;
        EXPECT_EQ(out[k].width, sumW / n) << k;
        // Speeds: 0 for the first three samples of the run, 3 afterwards;
        // the window sum counts only the ones inside it.
        int sumS = 0;
        for (int i = k + 1 - n; i <= k; ++i) sumS += i >= 3 ? 3 : 0;
        // At k = 3 the sum is 3 and 3 / 4 gives 0. At k = 99 it is 97 * 3 = 291, giving 2; from k
        // = 102 on the zeros have left the window and the speed is 3.
        EXPECT_EQ(out[k].speed, k >= 3 ? sumS / n : 0) << k;
    }
}

TEST(Filter, ResetEmptiesAndKeepsWindowFromPortOpen) {
    CFrameDecoder d;
    d.ResetFilter(4);
    Filter(d, {{1, 1, 50}, {2, 2, 50}, {3, 3, 50}}, 5);
    EXPECT_EQ(d.Count(), 3);
    d.ResetFilter(4);
    // The first point after the reset comes out unchanged; with the three earlier points still
    // held it would have been averaged with them.
    ExpectOut(Filter(d, {{100, 100, 50}}, 5), {{100, 100, 50, 0}});
}

TEST(Filter, NullLineDoesNothing) {
    CFrameDecoder d;
    d.ResetFilter(4);
    d.ApplyFilter(nullptr, 5);
    EXPECT_EQ(d.Count(), 0);
}

TEST(Filter, Distance) {
    struct Case {
        // The expected distance, with the fraction cut off: 177,177 is 250.3 away and gives 250,
        // 178,178 is 251.7 away and gives 251, on either side of the filter's limit. A result too
        // large for an int is held at 2147483647.
        int x1, y1, x2, y2, d;
    } cases[] = {
        {0, 0, 177, 177, 250},
        {0, 0, 178, 178, 251},
        {0, 0, 3, 4, 5},
        {3, 4, 0, 0, 5},
        {-2047, -2047, 2048, 2048, 5791},
        {5, 5, 5, 5, 0},
        {0, 0, 1, 1, 1},
        {0, 0, 0, -250, 250},
        {-2147483647 - 1, 0, 2147483647, 0, 1},  // 32-bit difference wraps
        {0, 0, 2147483647, 2147483647, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFrameDecoder::Distance(c.x1, c.y1, c.x2, c.y2), c.d)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST(Filter, MakeSampleDecodesThenFilters) {
    CFrameDecoder d;
    d.ResetFilter(2);
    Bytes in{0xC4};
    padframes::Append(in, padframes::ShortFrame(100, 0, 40));
    padframes::Append(in, padframes::ShortFrame(110, 0, 60));
    in.push_back(0xC4);
    const auto s = Feed(d, in, 5);
    // Four samples: one at the first header, one when the second header completes that lone byte,
    // then one for each short frame. The size is asserted before the indexing below.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[2], (Sample{100, 0, 40, 0, 0, 0}));
    // The means of the two frames, (100 + 110) / 2 and (40 + 60) / 2. The samples before them had
    // no pressure and so do not count in the average.
    EXPECT_EQ(s[3], (Sample{105, 0, 50, 0, 0, 0}));
}
