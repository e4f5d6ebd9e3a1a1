// CKey and the settings load on the Windows registry itself (Wine's under
// test): values written there are read back in their stored forms, and a
// driver load fills DriverState and the device geometry from them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/key.h"
#include "config/load_settings.h"
#include "core/driver.h"
#include "entry/module.h"
#include "wintab/wintab_api.h"

namespace {

// The names whose values SetUp saves and deletes and TearDown deletes again. A test that writes
// another name must add it here, or its value stays in the registry after the run.
const char* const kTouched[] = {"protocolMode",  "PortNr",           "PortSpeed",
                                "SumLen",        "lPresureTreshold", "ePortNumber",
                                "ePortSpeed",    "eSumLen",          "elPresureTreshold",
                                "cfgTestBinary", "cfgTestDword",     "cfgTestText"};

// One value as it was found: the type is kept beside the raw bytes so that a text, binary or
// number value goes back in its own form.
struct Saved {
    std::string name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
};

// The settings that were there before are put back afterwards.
class RealRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the first CKey, so that the key and the direct platform::Registry() calls
        // below all work on the registry chosen here.
        platform::InstallRegistry(nullptr);
        CKey key;
        ASSERT_TRUE(key.IsOpen());
        for (const char* n : kTouched) {
            // A name without a value yields nullopt and is not recorded, so it is absent again
            // after the test. Deleting follows saving, and each test starts with none of these
            // names set.
            if (auto v = Query(n)) m_saved.push_back({n, v->first, v->second});
            key.DeleteValue(n);
        }
    }
    void TearDown() override {
        CKey key;
        // Every name goes first, also those that had no value before the test; only then are the
        // recorded ones written back.
        for (const char* n : kTouched) key.DeleteValue(n);
        platform::RegKey k = nullptr;
        if (platform::Registry().OpenKey(kSettingsKeyPath, &k) == 0) {
            for (const Saved& s : m_saved)
                platform::Registry().SetValue(k, s.name.c_str(), s.type, s.data.data(),
                                              std::uint32_t(s.data.size()));
            platform::Registry().CloseKey(k);
        }
    }
    // Reads through platform::Registry() instead of CKey, so that what CKey wrote is checked
    // without relying on CKey's own reads. A key that does not open, a missing value and a failed
    // read all give nullopt.
    static std::optional<std::pair<std::uint32_t, std::vector<std::uint8_t>>> Query(
        const char* name) {
        platform::RegKey k = nullptr;
        if (platform::Registry().OpenKey(kSettingsKeyPath, &k) != 0) return std::nullopt;
        std::uint32_t type = 0, size = 0;
        std::optional<std::pair<std::uint32_t, std::vector<std::uint8_t>>> out;
        // The first call passes no buffer and only learns the size, 5 for the text "COM3"; the
        // second fetches that many bytes.
        if (platform::Registry().QueryValue(k, name, &type, nullptr, &size) == 0) {
            std::vector<std::uint8_t> data(size);
            if (platform::Registry().QueryValue(k, name, &type, data.data(), &size) == 0)
                out.emplace(type, std::move(data));
        }
        platform::Registry().CloseKey(k);
        return out;
    }
    std::vector<Saved> m_saved;
};

TEST_F(RealRegistryTest, StoredFormsInTheRegistry) {
    CKey key;
    ASSERT_EQ(key.WriteText("cfgTestText", "COM3"), 1);
    const BYTE bytes[] = {1, 0, 0xFE};
    ASSERT_EQ(key.WriteBinary("cfgTestBinary", bytes, 3), 1);
    auto text = Query("cfgTestText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->first, platform::kRegSz);
    EXPECT_EQ(text->second,
              (std::vector<std::uint8_t>{'C', 'O', 'M', '3', 0}));  // size counts the zero
    auto bin = Query("CFGTESTBINARY");                              // names without regard to case
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->first, platform::kRegBinary);
    EXPECT_EQ(bin->second, (std::vector<std::uint8_t>{1, 0, 0xFE}));

    BYTE* buf = nullptr;
    DWORD n = 0;
    ASSERT_EQ(key.ReadBinary("cfgTestBinary", &buf, &n), 1);
    EXPECT_EQ(std::vector<BYTE>(buf, buf + n), (std::vector<BYTE>{1, 0, 0xFE}));
    // ReadBinary hands over an array that the caller must release with delete[].
    delete[] buf;

    // A REG_DWORD is read as its number by the integer reads.
    platform::RegKey k = nullptr;
    ASSERT_EQ(platform::Registry().OpenKey(kSettingsKeyPath, &k), 0);
    // The number 1 in little-endian order, lowest byte first.
    const std::uint8_t one[] = {1, 0, 0, 0};
    ASSERT_EQ(platform::Registry().SetValue(k, "cfgTestDword", platform::kRegDword, one, 4), 0);
    platform::Registry().CloseKey(k);
    // Starts at -1 so that a read which left it untouched could not pass for the stored 1.
    std::int32_t v = -1;
    EXPECT_EQ(key.ReadLong("cfgTestDword", &v), 1);
    EXPECT_EQ(v, 1);
}

// With protocolMode 2 the names beginning with e are the ones that count: the port comes out as 4
// from ePortNumber, although PortNr holds COM7.
TEST_F(RealRegistryTest, LoadSettingsReadsTheModesFamily) {
    {
        CKey key;
        key.WriteText("protocolMode", "2");
        key.WriteText("ePortNumber", "COM4");
        key.WriteText("ePortSpeed", "19200");
        key.WriteText("eSumLen", "8");
        key.WriteText("elPresureTreshold", "10");  // not a level: 5
        key.WriteText("PortNr", "COM7");           // another family
    }
    DriverState state{};
    LoadSettings(&state);
    EXPECT_EQ(state.nProtocolMode, 2);
    EXPECT_EQ(state.nPortNumber, 4);
    EXPECT_EQ(state.nPortSpeed, 19200u);
    EXPECT_EQ(state.nSumLen, 8);
    EXPECT_EQ(state.nPressureThreshold, 5);
}

// Loads the driver once per stored mode and asks WTInfoA for what the mode decides: mode 2 gives
// an X maximum of 1200 and a rate of 100, mode 0 gives 4075 and 400.
TEST_F(RealRegistryTest, ADriverLoadTakesTheGeometryOfTheStoredMode) {
    struct Case {
        const char* mode;
        LONG xMax;
        DWORD rate;
    };
    for (const Case& c : {Case{"2", 1200, 100}, Case{"0", 4075, 400}}) {
        SCOPED_TRACE(c.mode);
        {
            CKey key;
            key.WriteText("protocolMode", c.mode);
            key.WriteText("PortNr", "COM6");
        }
        ASSERT_TRUE(DriverLoad());
        EXPECT_EQ(CurrentSettings().nProtocolMode, c.mode[0] - '0');
        AXIS x{};
        // WTInfoA answers the number of bytes it wrote, so the size is checked along with the
        // content; the DWORD rate below gives 4.
        EXPECT_EQ(WTInfoA(WTI_DEVICES, DVC_X, &x), sizeof(AXIS));
        EXPECT_EQ(x.axMax, c.xMax);
        DWORD rate = 0;
        EXPECT_EQ(WTInfoA(WTI_DEVICES, DVC_PKTRATE, &rate), 4u);
        EXPECT_EQ(rate, c.rate);
        // PortNr is written in both rounds, but its 6 is expected only in mode 0, which takes its
        // port from that name.
        if (c.mode[0] == '0') {
            EXPECT_EQ(CurrentSettings().nPortNumber, 6);
        }
        // Ends this round's load, so that the next DriverLoad starts afresh with the other mode.
        DriverUnload();
    }
}

}  // namespace
