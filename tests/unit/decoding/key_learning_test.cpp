/*
 * Checks how CLongFrameDecoder learns a pad key from key frames: which frames extend a run, when a
 * run confirms the key and what damaged input leaves behind. Key builds the frames. Learn joins
 * them, feeds them byte by byte through a CSamplingStep and returns a result and a run count for
 * each. The tests compare these with expected values, then read the key, length and count from the
 * decoder itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/key_masks.h"
#include "decoding/long_frame_decoder.h"
#include "unit/decoding/drive.h"

using padframes::Bytes;
using padframes::KeyFrame;

namespace {
constexpr std::uint8_t kZeroKey[5] = {};
constexpr std::uint8_t kPadKey[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
// Differs from kPadKey in the last byte alone, so a comparison that stopped after four bytes would
// miss the change of key.
constexpr std::uint8_t kOtherKey[5] = {0x11, 0x22, 0x33, 0x44, 0x56};

// Drives the decoder through the worker's sampling step in key-learning
// mode: LearnKey for every completed frame. Returns the results and learning counts, one per
// frame after the start-up one.
struct Learned {
    std::vector<int> results, counts;
};
// A frame is complete only once the next header arrives, so finalHeader closes the last frame and
// also decides whether it may confirm: with 0xC6 a third frame in a row gives 1, with 0xC2 it
// gives 0.
Learned Learn(CLongFrameDecoder& d, const std::vector<Bytes>& frames,
              std::uint8_t finalHeader = 0xC6) {
    Bytes in;
    for (const auto& f : frames) padframes::Append(in, f);
    in.push_back(finalHeader);
    CSamplingStep step;
    step.LearnFrom(d);
    Learned out;
    // The very first header completes a pass before any frame has been read; dropping that pass
    // keeps results[i] and counts[i] in step with frames[i].
    bool startUp = true;
    for (auto b : in) {
        const SamplingOutcome pass = step.OnByte(b);
        if (!pass.passed) continue;
        const int r = pass.learned;
        if (startUp) {
            startUp = false;
            continue;
        }
        out.results.push_back(r);
        out.counts.push_back(d.LearnCount());
    }
    return out;
}

Bytes Key(const std::uint8_t* key, int number, bool valid = true, bool keyBit = true) {
    return KeyFrame(key, kLearningMask, number, valid, keyBit);
}
}  // namespace

TEST(KeyLearning, MasksAreFixedAndDistinct) {
    EXPECT_NE(0, std::memcmp(kRegistryMask, kLearningMask, kKeyLength));
    for (auto b : kLearningMask) EXPECT_LT(b, 0x80) << "key frames must stay data bytes";
}

// In the row without a key bit, frame 7 leaves the count at 2 and 6 as the last number. Frame 8
// does not follow 6, so the count restarts at 1, and 9 and 10 bring it to 3, which gives the first
// result of 1.
TEST(KeyLearning, Runs) {
    struct Case {
        const char* what;
        std::vector<Bytes> frames;
        std::uint8_t finalHeader;
        std::vector<int> results, counts;
        // Expected even where nothing was confirmed, since a frame's key is stored before the run
        // is long enough.
        const std::uint8_t* keyAfter;
    } cases[] = {
        {"third consecutive frame confirms, later ones too",
         {Key(kPadKey, 5), Key(kPadKey, 6), Key(kPadKey, 7), Key(kPadKey, 8)},
         0xC6,
         {0, 0, 1, 1},
         {1, 2, 3, 4},
         kPadKey},
        {"confirmation needs a valid header after the frame",
         {Key(kPadKey, 5), Key(kPadKey, 6), Key(kPadKey, 7)},
         0xC2,
         {0, 0, 0},
         {1, 2, 3},
         kPadKey},
        {"a header without the valid bit withholds only the frame before it",
         {Key(kPadKey, 5), Key(kPadKey, 6), Key(kPadKey, 7), Key(kPadKey, 8, false),
          Key(kPadKey, 9)},
         0xC6,
         {0, 0, 0, 1, 1},
         {1, 2, 3, 4, 5},
         kPadKey},
        {"a different key ends the run; the next frame opens a new one",
         {Key(kPadKey, 5), Key(kOtherKey, 6), Key(kPadKey, 7), Key(kPadKey, 8), Key(kPadKey, 9)},
         0xC6,
         {0, 0, 0, 0, 1},
         {1, 0, 1, 2, 3},
         kPadKey},
        {"the candidate becomes the key at once",
         {Key(kPadKey, 5), Key(kOtherKey, 6)},
         0xC6,
         {0, 0},
         {1, 0},
         kOtherKey},
        {"no key bit: count kept, number not recorded, so a new run follows",
         {Key(kPadKey, 5), Key(kPadKey, 6), Key(kPadKey, 7, true, false), Key(kPadKey, 8),
          Key(kPadKey, 9), Key(kPadKey, 10)},
         0xC6,
         {0, 0, 0, 0, 0, 1},
         {1, 2, 2, 1, 2, 3},
         kPadKey},
        {"a number break opens a new run",
         {Key(kPadKey, 5), Key(kPadKey, 6), Key(kPadKey, 8), Key(kPadKey, 9), Key(kPadKey, 10)},
         0xC6,
         {0, 0, 0, 0, 1},
         {1, 2, 1, 2, 3},
         kPadKey},
        {"numbers wrap: 0 follows 16383",
         {Key(kPadKey, 16382), Key(kPadKey, 16383), Key(kPadKey, 0), Key(kPadKey, 1)},
         0xC6,
         {0, 0, 1, 1},
         {1, 2, 3, 4},
         kPadKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLongFrameDecoder d(kZeroKey);
        const auto got = Learn(d, c.frames, c.finalHeader);
        EXPECT_EQ(got.results, c.results);
        EXPECT_EQ(got.counts, c.counts);
        EXPECT_EQ(0, std::memcmp(d.Key(), c.keyAfter, 5));
        EXPECT_EQ(d.Length(), 1);
    }
}

TEST(KeyLearning, ShortOrDamagedFramesGiveZero) {
    CLongFrameDecoder d(kZeroKey);
    Bytes damaged = Key(kOtherKey, 7);
    // One bit changes, outside the key bytes, so the key can still be read while the checksum
    // fails.
    damaged[9] ^= 0x01;
    Bytes shortFrame = Key(kPadKey, 8);
    shortFrame.resize(8);
    const auto got = Learn(d, {Key(kPadKey, 5), Key(kPadKey, 6), damaged, shortFrame});
    EXPECT_EQ(got.results, (std::vector<int>{0, 0, 0, 0}));
    // An intact frame with another key would set the count to 0; the damaged one leaves it at 2.
    EXPECT_EQ(got.counts, (std::vector<int>{1, 2, 2, 2}));
    // The damaged frame's key was taken before its checksum was tested; the
    // short frame did not touch it.
    EXPECT_EQ(0, std::memcmp(d.Key(), kOtherKey, 5));
}

TEST(KeyLearning, SilentLineCallsRemoveNothing) {
    CLongFrameDecoder d(kZeroKey);
    Learn(d, {Key(kPadKey, 5)});
    // The worker keeps calling LearnKey while the line is silent: the buffer
    // holds only the next header, so each call gives 0 and removes nothing.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.LearnKey(), 0);
    EXPECT_EQ(d.Length(), 1);
    // Silence neither advances the run nor ends it.
    EXPECT_EQ(d.LearnCount(), 1);
}
