// The setting readers: registry value, else the table default, then levels.
#include <cstring>

#include "config/setting_defaults.h"
#include "support/store_fixture.h"

namespace {

using SettingsTest = StoreTest;

// A reading goes through up to three steps: the stored value, else the table default, then the
// level rule for thresholds and averaging. A stored threshold of 15 is a level and stays; 10 is
// not and becomes the default 5. Speeds, modes and unknown names skip the last step, so
// unknownSetting gives back its stored 12.
TEST_P(SettingsTest, IntegerSettingsWithDefaultsAndLevels) {
    struct Case {
        const char* name;
        const char* stored;  // null: absent
        std::int32_t expected;
    };
    const Case cases[] = {
        {"lPresureTreshold", nullptr, 5},
        {"lPresureTreshold", "15", 15},
        {"lPresureTreshold", "1", 1},
        {"lPresureTreshold", "30", 30},
        {"lPresureTreshold", "10", 5},
        {"lPresureTreshold", "high", 5},
        {"elPresureTreshold", "20", 5},
        {"bslPresureTreshold", "30", 30},
        {"SumLen", nullptr, 4},
        {"SumLen", "19", 19},
        {"SumLen", "5", 4},
        {"SumLen", "-8", 4},
        {"eSumLen", "14", 14},
        {"bsSumLen", "8", 8},
        {"ePortSpeed", "115200", 115200},  // speeds are not limited
        {"ePortSpeed", nullptr, 9600},
        {"PortSpeed", nullptr, 115200},
        {"bsPortSpeed", nullptr, 115200},
        {"protocolMode", "7", 7},
        {"protocolMode", nullptr, 0},
        {"SpeedTreshold", nullptr, 4000},
        {"autoZoom", nullptr, 1},
        {"PressureMap", nullptr, 0},
        {"unknownSetting", nullptr, 0},
        {"unknownSetting", "12", 12},
        // The table compares case-sensitively although the registry does not.
        {"portspeed", nullptr, 0},
        {"SUMLEN", nullptr, 0},  // and the level rule's search is case-sensitive too
    };
    for (const Case& c : cases) {
        // The null check comes first because appending a null pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string(c.name) + " = " + (c.stored ? c.stored : "(absent)"));
        {
            CKey key;
            // Rows reuse names, so the value left by an earlier row has to go. The SUMLEN row
            // depends on it: SumLen still holds "-8" from before, the registry treats both
            // spellings as one name, and the exact-case level search would let -8 through where 0
            // is expected.
            key.DeleteValue(c.name);
            if (c.stored) key.WriteText(c.name, c.stored);
        }
        // A second key does the reading, after the one that wrote has been destroyed.
        CKey key;
        EXPECT_EQ(key.ReadIntSetting(c.name), c.expected);
    }
}

// The value is found under another spelling because the registry ignores case. Had the lookup
// missed it, the table default 115200 would have come back.
TEST_P(SettingsTest, AStoredValueWinsOverTheDefaultWhateverItsCase) {
    SeedText("portspeed", "57600");
    CKey key;
    EXPECT_EQ(key.ReadIntSetting("PortSpeed"), 57600);
}

// The order matters: the defaults are read while nothing is stored, then the same name is written
// twice. The last step separates absent from empty, since absent PortNr gives COM1 but a stored ""
// stays "".
TEST_P(SettingsTest, StringSettings) {
    CKey key;
    EXPECT_EQ(key.ReadStringSetting("PortNr"), "COM1");
    EXPECT_EQ(key.ReadStringSetting("ePortNumber"), "COM1");
    EXPECT_EQ(key.ReadStringSetting("bsPortNumber"), "COM1");
    EXPECT_EQ(key.ReadStringSetting("noSuchSetting"), "");
    EXPECT_EQ(key.ReadStringSetting("portnr"), "");  // no default in another case
    key.WriteText("PortNr", "COM7");
    EXPECT_EQ(key.ReadStringSetting("PortNr"), "COM7");
    key.WriteText("PortNr", "");
    EXPECT_EQ(key.ReadStringSetting("PortNr"), "");  // a stored empty text is a value
}

// Both calls return a reference to the same string, so the second one changes what the first
// result shows, here from COM3 to COM1. A caller that needs a value beyond the next read must copy
// it.
TEST_P(SettingsTest, TheStringAnswerIsSharedAndOverwritten) {
    CKey key;
    key.WriteText("PortNr", "COM3");
    const std::string& first = key.ReadStringSetting("PortNr");
    EXPECT_EQ(first, "COM3");
    const std::string& second = key.ReadStringSetting("ePortNumber");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, "COM1");
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsTest, INKSLAB_STORES, StoreName);

// Pins the order, the kinds and the end of the default table. A null name ends it, and that
// closing row holds the integer 0, the same answer an absent unknown name gets.
TEST(SettingTables, RowsInOrder) {
    const char* names[] = {"protocolMode",     "autoZoom",          "PressureMap",
                           "lPresureTreshold", "elPresureTreshold", "bslPresureTreshold",
                           "SpeedTreshold",    "eSpeedTreshold",    "bsSpeedTreshold",
                           "SumLen",           "eSumLen",           "bsSumLen",
                           "PortNr",           "ePortNumber",       "bsPortNumber",
                           "PortSpeed",        "ePortSpeed",        "bsPortSpeed",
                           "Compatibility"};
    int n = 0;
    for (const SettingDefault* d = SettingDefaults; d->name; ++d, ++n) {
        // Stops before names is indexed past its 19 entries, should the table grow.
        ASSERT_LT(n, 19);
        EXPECT_STREQ(d->name, names[n]);
        // && binds tighter than ||, so the text rows are 12 to 14, the three port names, and 18,
        // Compatibility; the others are integers.
        EXPECT_EQ(d->kind, (n >= 12 && n <= 14) || n == 18 ? VT_BSTR : VT_I4) << d->name;
    }
    EXPECT_EQ(n, 19);
    EXPECT_STREQ(SettingDefaults[18].textValue, "auto");
    EXPECT_EQ(SettingDefaults[19].kind, VT_I4);
    EXPECT_EQ(SettingDefaults[19].intValue, 0);
}

TEST(SettingTables, LevelNamesAreLatin1) {
    EXPECT_EQ(std::strlen(AveragingLevels[0].name), 7u);
    // The second character must be the single byte 0xF6. In UTF-8 it would take two bytes and the
    // length would be 8. The cast is needed because a signed char would give -10 here.
    EXPECT_EQ(static_cast<unsigned char>(AveragingLevels[0].name[1]), 0xF6);
    EXPECT_STREQ(AveragingLevels[0].name + 2, "chste");
    // Pressure levels rise while averaging levels fall, so an index into one list says nothing
    // about the other.
    const std::int32_t pressure[] = {1, 5, 15, 30}, averaging[] = {19, 14, 8, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PressureLevels[i].value, pressure[i]);
        EXPECT_EQ(AveragingLevels[i].value, averaging[i]);
    }
    // Both lists end with a null name after four levels, which is where a loop over them has to
    // stop.
    EXPECT_EQ(PressureLevels[4].name, nullptr);
    EXPECT_EQ(AveragingLevels[4].name, nullptr);
    EXPECT_STREQ(PressureLevels[1].name, "Normal");
    EXPECT_STREQ(AveragingLevels[3].name, "Exakt");
}

}  // namespace
