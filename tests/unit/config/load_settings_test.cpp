// LoadSettings: the family of the protocol mode, with defaults and levels.
#include "config/load_settings.h"
#include "core/driver_state.h"
#include "support/store_fixture.h"

namespace {

// The five fields of DriverState that a load fills, gathered so that one comparison covers the
// whole family. The order mode, pressure, sumLen, port, speed is also the order of the braces in
// the case table and at the comparison, so a change here must be made in both places.
struct Fields {
    std::int32_t mode, pressure, sumLen, portNumber;
    std::uint32_t speed;
    bool operator==(const Fields&) const = default;
};

// GoogleTest prints a failed comparison through this operator, so a mismatch shows named numbers
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
    return os << "{mode " << f.mode << ", pressure " << f.pressure << ", sumLen " << f.sumLen
              << ", port " << f.portNumber << ", speed " << f.speed << "}";
}

// One load: the values stored beforehand and the fields it must give. A name missing from values
// is absent from the store, so its default is expected.
struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> values;
    Fields expected;
};

using LoadSettingsTest = StoreTest;

// Each case empties the store of the known names, writes its own values, loads into a zeroed state
// and compares all five fields at once.
TEST_P(LoadSettingsTest, FillsTheFamilyOfTheMode) {
    // Expected braces read mode, pressure, sumLen, port, speed. {2, 5, 4, 1, 9600} is mode 2 with
    // nothing else stored: threshold 5, averaging 4, port 1, and the 9600 that sets this mode's
    // speed apart from the 115200 of modes 0, 1 and 3.
    const std::vector<Case> cases = {
        {"empty key", {}, {0, 5, 4, 1, 115200}},
        {"mode 1 defaults", {{"protocolMode", "1"}}, {1, 5, 4, 1, 115200}},
        {"mode 2 defaults", {{"protocolMode", "2"}}, {2, 5, 4, 1, 9600}},
        {"mode 2, only ePortSpeed",
         {{"protocolMode", "2"}, {"ePortSpeed", "115200"}},
         {2, 5, 4, 1, 115200}},
        {"mode 1 reads only bs names",
         {{"protocolMode", "1"},
          {"SumLen", "8"},
          {"PortNr", "COM5"},
          {"bsSumLen", "14"},
          {"bsPortNumber", "COM6"},
          {"bslPresureTreshold", "30"},
          {"bsPortSpeed", "57600"}},
         {1, 30, 14, 6, 57600}},
        {"mode 2 reads only e names",
         {{"protocolMode", "2"},
          {"SumLen", "8"},
          {"eSumLen", "19"},
          {"ePortNumber", "COM2"},
          {"elPresureTreshold", "15"}},
         {2, 15, 19, 2, 9600}},
        {"mode 0 plain names",
         {{"lPresureTreshold", "1"},
          {"SumLen", "8"},
          {"PortSpeed", "38400"},
          {"PortNr", "COM3"},
          {"bsSumLen", "19"}},
         {0, 1, 8, 3, 38400}},
        // "COMn" in any letter case, n 1 to 256, or a lone number 1 to 256
        // (what stored settings rely on); anything else names no port: 0,
        // never a default port that may be someone else's device.
        {"COM10", {{"PortNr", "COM10"}}, {0, 5, 4, 10, 115200}},
        {"COM12", {{"PortNr", "COM12"}}, {0, 5, 4, 12, 115200}},
        {"COM99", {{"PortNr", "COM99"}}, {0, 5, 4, 99, 115200}},
        {"COM256", {{"PortNr", "COM256"}}, {0, 5, 4, 256, 115200}},
        {"com3 in small letters", {{"PortNr", "com3"}}, {0, 5, 4, 3, 115200}},
        {"Com12 mixed", {{"PortNr", "Com12"}}, {0, 5, 4, 12, 115200}},
        {"a lone digit", {{"PortNr", "7"}}, {0, 5, 4, 7, 115200}},
        {"a lone number", {{"PortNr", "256"}}, {0, 5, 4, 256, 115200}},
        {"COM257 names none", {{"PortNr", "COM257"}}, {0, 5, 4, 0, 115200}},
        {"a lone 257 names none", {{"PortNr", "257"}}, {0, 5, 4, 0, 115200}},
        {"a lone 0 names none", {{"PortNr", "0"}}, {0, 5, 4, 0, 115200}},
        {"COM alone names none", {{"PortNr", "COM"}}, {0, 5, 4, 0, 115200}},
        {"COMx names none", {{"PortNr", "COMx"}}, {0, 5, 4, 0, 115200}},
        {"a word ending in a digit names none", {{"PortNr", "tty7"}}, {0, 5, 4, 0, 115200}},
        {"an empty port name", {{"PortNr", ""}}, {0, 5, 4, 0, 115200}},
        {"COM0", {{"PortNr", "COM0"}}, {0, 5, 4, 0, 115200}},
        {"a leading zero", {{"PortNr", "COM012"}}, {0, 5, 4, 0, 115200}},
        {"a sign", {{"PortNr", "COM+3"}}, {0, 5, 4, 0, 115200}},
        {"a trailing blank", {{"PortNr", "COM12 "}}, {0, 5, 4, 0, 115200}},
        {"a leading blank", {{"PortNr", " 7"}}, {0, 5, 4, 0, 115200}},
        {"another family's bad name is not read",
         {{"PortNr", "COM5"}, {"bsPortNumber", "COM0"}, {"ePortNumber", "x"}},
         {0, 5, 4, 5, 115200}},
        {"mode 2's port name",
         {{"protocolMode", "2"}, {"ePortNumber", "COM200"}},
         {2, 5, 4, 200, 9600}},
        {"threshold off the levels", {{"lPresureTreshold", "20"}}, {0, 5, 4, 1, 115200}},
        {"averaging off the levels", {{"SumLen", "5"}}, {0, 5, 4, 1, 115200}},
        {"mode 3 reads the plain names",
         {{"protocolMode", "3"},
          {"PortNr", "COM4"},
          {"PortSpeed", "57600"},
          {"SumLen", "8"},
          {"lPresureTreshold", "15"},
          {"ePortNumber", "COM9"}},
         {3, 15, 8, 4, 57600}},
        {"mode 3 defaults", {{"protocolMode", "3"}}, {3, 5, 4, 1, 115200}},
        {"mode 5 reads nothing more", {{"protocolMode", "5"}, {"PortNr", "COM3"}}, {5, 0, 0, 0, 0}},
        {"negative mode", {{"protocolMode", "-1"}}, {-1, 0, 0, 0, 0}},
        {"mode text not a number", {{"protocolMode", "two"}}, {0, 5, 4, 1, 115200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope ends the life of the writing key before LoadSettings runs.
            CKey key;
            // The cases of one test share a store, so a protocolMode left from the case before
            // would choose the wrong family. The 13 names are the mode and four settings for each
            // of three families; a setting added to a family belongs here too.
            for (const char* n :
                 {"protocolMode", "lPresureTreshold", "SumLen", "PortSpeed", "PortNr", "bsSumLen",
                  "bsPortNumber", "bslPresureTreshold", "bsPortSpeed", "eSumLen", "ePortNumber",
                  "elPresureTreshold", "ePortSpeed"})
                key.DeleteValue(n);
            // A failed write ends the test at once, since the load would then be compared against
            // values that were never stored.
            for (const auto& [name, text] : c.values) ASSERT_EQ(key.WriteText(name, text), 1);
        }
        // The zeroed state is what the unknown modes show: mode 5 expects {5, 0, 0, 0, 0} because
        // only the mode field is written.
        DriverState state{};
        LoadSettings(&state);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ((Fields{state.nProtocolMode, state.nPressureThreshold, state.nSumLen,
                          state.nPortNumber, state.nPortSpeed}),
                  c.expected);
    }
}

// The values set beforehand, 4 and 1200, are neither zero nor the defaults 1 and 115200, so both a
// clearing and a fallback to defaults would be noticed. The mode itself is still stored as 9.
TEST_P(LoadSettingsTest, AnOtherModeKeepsWhatTheFieldsHeld) {
    SeedText("protocolMode", "9");
    DriverState state{};
    state.nPortNumber = 4;
    state.nPortSpeed = 1200;
    LoadSettings(&state);
    EXPECT_EQ(state.nProtocolMode, 9);
    EXPECT_EQ(state.nPortNumber, 4);
    EXPECT_EQ(state.nPortSpeed, 1200u);
}

TEST_P(LoadSettingsTest, DwordSettingsAreReadAsTheirNumbers) {
    // What regedit offers first for a number: REG_DWORD mode 2 and speed.
    Seed("protocolMode", platform::kRegDword, {2, 0, 0, 0});
    // The bytes are little-endian: 0x0001C200 is 115200. That differs from mode 2's default of
    // 9600, so the test can't pass on the default.
    Seed("ePortSpeed", platform::kRegDword, {0x00, 0xC2, 0x01, 0x00});
    Seed("elPresureTreshold", platform::kRegDword, {15, 0, 0, 0});
    DriverState state{};
    LoadSettings(&state);
    EXPECT_EQ(state.nProtocolMode, 2);
    EXPECT_EQ(state.nPortSpeed, 115200u);
    EXPECT_EQ(state.nPressureThreshold, 15);
    // No ePortNumber is seeded, so the port comes from its default.
    EXPECT_EQ(state.nPortNumber, 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, LoadSettingsTest, INKSLAB_STORES, StoreName);

// This test uses the fake registry directly because it needs the counts of open handles and of
// writes. The install object is declared after the fake, so it is destroyed first.
TEST(LoadSettings, LeavesNoHandleOpen) {
    CFakeRegistry fake;
    CRegistryInstall install(&fake);
    fake.SetString(kSettingsKeyPath, "protocolMode", "2");
    DriverState state{};
    LoadSettings(&state);
    EXPECT_EQ(fake.OpenHandles(), 0u);
    EXPECT_EQ(fake.Calls(CFakeRegistry::Op::SetValue), 0);  // the driver never writes
}

}  // namespace
