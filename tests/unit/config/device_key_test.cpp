// The loader's device key: PadSKey read through the registry key class and
// unmasked, and handed to the module's decoders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acquisition/acquisition_worker.h"
#include "config/device_key.h"
#include "config/key.h"
#include "core/key_masks.h"
#include "decoding/decoder_selection.h"
#include "decoding/long_frame_decoder.h"
#include "support/fake_registry.h"
#include "unit/decoding/drive.h"

namespace {
// Five different, non-zero bytes, so a key that was refused, left masked or read out of order
// cannot compare equal by chance.
constexpr std::uint8_t kPadKey[5] = {0x13, 0x5A, 0x2C, 0x71, 0x06};

// Builds the masked form in which the registry holds a key. XOR undoes itself, so unmasking gives
// the key back. The index wraps at 5: for n = 6 the last byte repeats the first, and n = 0 gives
// an empty value.
std::vector<std::uint8_t> Stored(const std::uint8_t* key, std::size_t n) {
    std::vector<std::uint8_t> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(key[i % 5] ^ kRegistryMask[i % 5]);
    return v;
}

class KeyLoading : public ::testing::Test {
protected:
    void SetUp() override { platform::InstallRegistry(&m_registry); }
    // The registry is installed by pointer, so it is taken out before m_registry is destroyed.
    void TearDown() override { platform::InstallRegistry(nullptr); }
    void StoreKey(std::vector<std::uint8_t> bytes) {
        m_registry.SetBinary(kSettingsKeyPath, "PadSKey", std::move(bytes));
    }
    CFakeRegistry m_registry;
};
}  // namespace

// A value of any tested length other than five counts as absent: the loader neither pads four
// bytes nor cuts six, and the decoder ends up with five zeros.
TEST_F(KeyLoading, LoaderTakesOnlyAFiveByteKey) {
    const std::uint8_t zero[5] = {};
    struct Case {
        const char* what;
        bool present;
        std::size_t length;
        const std::uint8_t* expected;
    } cases[] = {
        {"five bytes", true, 5, kPadKey}, {"four bytes", true, 4, zero},
        {"six bytes", true, 6, zero},     {"empty", true, 0, zero},
        {"absent", false, 0, zero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeRegistry registry;
        platform::InstallRegistry(&registry);
        if (c.present) registry.SetBinary(kSettingsKeyPath, "PadSKey", Stored(kPadKey, c.length));
        {
            BYTE loaded[5];
            LoadDeviceKey(loaded);
            CLongFrameDecoder d(loaded);
            EXPECT_EQ(0, std::memcmp(d.Key(), c.expected, 5));
        }
        EXPECT_EQ(registry.OpenHandles(), 0u) << "the key is closed again";
        // Puts the fixture's registry back before the local one goes out of scope, so no dangling
        // pointer stays installed.
        platform::InstallRegistry(&m_registry);
    }
}

TEST_F(KeyLoading, ReadKeySettingLeavesDestinationOnFailure) {
    StoreKey(Stored(kPadKey, 5));
    CKey key;
    BYTE dest[5] = {1, 2, 3, 4, 5};
    // The refused reads come first, while dest still holds its own values. Unlike LoadDeviceKey,
    // which delivers zeros, a failed read changes nothing.
    EXPECT_EQ(ReadKeySetting(key, dest, 4), 0);
    EXPECT_EQ(ReadKeySetting(key, dest, 6), 0);
    const BYTE untouched[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(0, std::memcmp(dest, untouched, 5));
    EXPECT_EQ(ReadKeySetting(key, dest, 5), 1);
    EXPECT_EQ(0, std::memcmp(dest, kPadKey, 5));
}

TEST_F(KeyLoading, ModeZeroWithoutKeyReadsPlainFrames) {
    BYTE loaded[5];
    LoadDeviceKey(loaded);
    CLongFrameDecoder d(loaded);
    CFrameDecoder unused;
    CFrameDecoder& chosen = SelectDecoderForMode(0, unused, d);
    // Compares addresses: mode 0 must pick the very decoder that was given the loaded key, not the
    // other argument.
    EXPECT_EQ(&chosen, &d);
    EXPECT_TRUE(d.Descrambling());
    d.ResetFilter(1);
    padframes::Bytes in = padframes::LongFrame(300, -400, 70, 1, 3);
    in.push_back(0xC4);
    const auto s = Feed(d, in, 5);
    // Fatal, because the next line reads the second sample.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1], (Sample{300, -400, 70, 0, 1, 3}));
}

// The worker's decoders, as a load builds them.
TEST_F(KeyLoading, ModuleDecodersHoldTheStoredKey) {
    StoreKey(Stored(kPadKey, 5));
    BYTE loaded[5];
    LoadDeviceKey(loaded);
    // Default settings are enough here, as the key reaches the worker through its own argument.
    const DriverState settings{};
    CAcquisitionWorker worker(settings, loaded);
    EXPECT_EQ(0, std::memcmp(worker.LongDecoder().Key(), kPadKey, 5));
    EXPECT_EQ(worker.ShortDecoder().Window(), 1);
}
