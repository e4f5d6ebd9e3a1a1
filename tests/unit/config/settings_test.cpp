// The setting readers: registry value, else the table default, then levels.
#include <cstring>
#include <utility>

#include "config/load_settings.h"
#include "config/mouse_settings.h"
#include "config/port_setting.h"
#include "config/program_profiles.h"
#include "config/setting_defaults.h"
#include "core/driver_state.h"
#include "support/store_fixture.h"

namespace {

using SettingsTest = StoreTest;

// Reading goes from the stored value to the table's default, and a limited setting then has to be
// one of its levels.
TEST_P(SettingsTest, IntegerSettingsWithDefaultsAndLevels) {
    struct Case {
        const char* name;
        const char* stored;  // null: absent
        std::int32_t expected;
    };
    // A number off the levels gives the default, not the nearest level: threshold 10 reads as 5,
    // and SumLen -8 reads as 4. Text that is no number does the same. An unlimited name takes what
    // is stored, so unknownSetting gives 12 although it has no row in the table.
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
        SCOPED_TRACE(std::string(c.name) + " = " + (c.stored ? c.stored : "(absent)"));
        {
            CKey key;
            // Names recur from case to case, so the old value is deleted first; otherwise an
            // absent case could read what an earlier one stored.
            key.DeleteValue(c.name);
            if (c.stored) key.WriteText(c.name, c.stored);
        }
        // Reading goes through a new key, after the one that wrote has been destroyed.
        CKey key;
        EXPECT_EQ(key.ReadIntSetting(c.name), c.expected);
    }
}

// The value is stored as portspeed and asked for as PortSpeed. The store ignores letter case, so
// 57600 is found; the default would have given 115200.
TEST_P(SettingsTest, AStoredValueWinsOverTheDefaultWhateverItsCase) {
    SeedText("portspeed", "57600");
    CKey key;
    EXPECT_EQ(key.ReadIntSetting("PortSpeed"), 57600);
}

// The shared answer and the one by value read alike.
TEST_P(SettingsTest, StringSettings) {
    // An absent value and a stored empty text are different cases: PortNr reads as COM1 when
    // absent but as an empty string when that is what was stored.
    struct Case {
        const char* name;
        const char* stored;  // null: absent
        const char* expected;
    };
    const Case cases[] = {
        {"PortNr", nullptr, "COM1"},         // the text rows' defaults
        {"ePortNumber", nullptr, "COM1"},    // ...
        {"bsPortNumber", nullptr, "COM1"},   // ...
        {"Compatibility", nullptr, "auto"},  // ...
        {"noSuchSetting", nullptr, ""},      // no row, nothing stored
        {"portnr", nullptr, ""},             // no default in another case
        {"PortNr", "COM7", "COM7"},          // a stored text wins
        {"PortNr", "", ""},                  // a stored empty text is a value
        {"protocolMode", nullptr, ""},       // an integer row has no default text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + (c.stored ? c.stored : "(absent)"));
        CKey key;
        // Deleting first makes each case independent of the order of the rows, as PortNr appears
        // three times.
        key.DeleteValue(c.name);
        if (c.stored) key.WriteText(c.name, c.stored);
        // Both readers must give the same text; they differ only in who holds the answer.
        EXPECT_EQ(key.ReadStringSetting(c.name), c.expected);
        EXPECT_EQ(key.ReadTextSetting(c.name), c.expected);
    }
}

TEST_P(SettingsTest, TheStringAnswerIsSharedAndOverwritten) {
    CKey key;
    key.WriteText("PortNr", "COM3");
    // The answer is held by reference, not copied, so the next read through the shared string
    // changes what first shows. A caller who needs the text for longer must copy it or use
    // ReadTextSetting.
    const std::string& first = key.ReadStringSetting("PortNr");
    EXPECT_EQ(first, "COM3");
    const std::string& second = key.ReadStringSetting("ePortNumber");
    // Equal addresses prove there is one string behind both answers. Nothing is stored for
    // ePortNumber, so first now shows that setting's default, COM1, instead of COM3.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, "COM1");
    // The answer by value leaves the shared one alone.
    EXPECT_EQ(key.ReadTextSetting("PortNr"), "COM3");
    EXPECT_EQ(first, "COM1");
}

// The shared answer is the load's: every other reader of a text setting
// leaves it as the last answer left it.
TEST_P(SettingsTest, OnlyTheLoadAnswersThroughTheSharedString) {
    // Marker has no row in the table of defaults; it serves to put a known text into the shared
    // string. The other values differ from it, so any reader that went through the shared string
    // would overwrite "kept".
    SeedText("Marker", "kept");
    SeedText("PortNr", "COM4");
    SeedText("Compatibility", "standard");
    SeedText("MouseMode", "on");
    SeedText("TraceFile", "/somewhere/driver.log");
    CKey key;
    // This reference is watched through all the calls below, so it must stay a reference: a copy
    // would never change and the test would prove nothing.
    const std::string& shared = key.ReadStringSetting("Marker");
    EXPECT_EQ(ReadPortSetting().text, "COM4");
    ECompatibilitySource source{};
    EXPECT_EQ(CompatibilityOf("app.exe", &source), ECompatibility::Standard);
    EXPECT_TRUE(LoadMouseSettings().on);
    // The result is ignored, since only the effect on the shared string matters here.
    TraceFileSetting();
    EXPECT_EQ(shared, "kept");
    DriverState state{};
    // The load does use the shared string, which ends up with the port text COM4. That also shows
    // the reference still follows the string, so the check for "kept" above had meaning.
    LoadSettings(&state);
    EXPECT_EQ(state.nPortNumber, 4);
    EXPECT_EQ(shared, "COM4");
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsTest, INKSLAB_STORES, StoreName);

// The order of the rows is fixed here by index, so adding or moving a row means changing the
// names, the count of 19 and the positions of the text rows together.
TEST(SettingTables, RowsInOrder) {
    const char* names[] = {"protocolMode",     "autoZoom",          "PressureMap",
                           "lPresureTreshold", "elPresureTreshold", "bslPresureTreshold",
                           "SpeedTreshold",    "eSpeedTreshold",    "bsSpeedTreshold",
                           "SumLen",           "eSumLen",           "bsSumLen",
                           "PortNr",           "ePortNumber",       "bsPortNumber",
                           "PortSpeed",        "ePortSpeed",        "bsPortSpeed",
                           "Compatibility"};
    int n = 0;
    // The walk ends at the row with a null name. The count is asserted before names is indexed, so
    // a longer table stops the test instead of reading past the array.
    for (const SettingDefault* d = SettingDefaults; d->name; ++d, ++n) {
        ASSERT_LT(n, 19);
        EXPECT_STREQ(d->name, names[n]);
        // Rows 12 to 14, the port names, and row 18, Compatibility, hold text; the others hold
        // integers.
        EXPECT_EQ(d->kind, (n >= 12 && n <= 14) || n == 18 ? VT_BSTR : VT_I4) << d->name;
    }
    EXPECT_EQ(n, 19);
    EXPECT_STREQ(SettingDefaults[18].textValue, "auto");
    // Row 19 is the end row. Its name is null, but its kind and value are still set, to an integer
    // 0.
    EXPECT_EQ(SettingDefaults[19].kind, VT_I4);
    EXPECT_EQ(SettingDefaults[19].intValue, 0);
}

// Each row is found by its own name, so the table holds each name once.
TEST(SettingTables, EachRowIsFoundByItsNameInTheWayAsked) {
    for (const SettingDefault* d = SettingDefaults; d->name; ++d) {
        // Rows are compared by address, so a name held twice would fail at its second row, where
        // the search returns the first. The search in any letter case also catches two names that
        // differ only by case.
        EXPECT_EQ(FindSettingDefault(d->name), d) << d->name;
        EXPECT_EQ(FindSettingDefault(d->name, ELetterCase::kAny), d) << d->name;
    }
    struct Case {
        const char* name;
        ELetterCase letterCase;
        const char* found;  // null: none
    };
    const Case cases[] = {
        {"portspeed", ELetterCase::kExact, nullptr},
        {"portspeed", ELetterCase::kAny, "PortSpeed"},
        {"BSPORTNUMBER", ELetterCase::kAny, "bsPortNumber"},
        {"PortSpee", ELetterCase::kAny, nullptr},    // the whole name or nothing
        {"PortSpeedX", ELetterCase::kAny, nullptr},  // likewise
        {"", ELetterCase::kExact, nullptr},          // the end row is no setting
        {"noSuchSetting", ELetterCase::kAny, nullptr},
    };
    for (const Case& c : cases) {
        const SettingDefault* d = FindSettingDefault(c.name, c.letterCase);
        // EXPECT_STREQ takes two null pointers as equal and a null against a text as different, so
        // a case that finds nothing needs no branch of its own.
        EXPECT_STREQ(d ? d->name : nullptr, c.found) << c.name;
    }
}

// Modes outside 0 to 3 have no default speed and give 0, on the negative side too.
TEST(SettingTables, TheDefaultPortSpeedOfEachMode) {
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {0, 115200}, {1, 115200}, {2, 9600}, {3, 115200}, {4, 0}, {-1, 0},
    };
    for (const auto& [mode, speed] : cases) EXPECT_EQ(DefaultPortSpeed(mode), speed) << mode;
}

// The two limited families are the modes' pressure thresholds and averaging
// lengths, named whole; nothing else is limited.
TEST(SettingTables, TheLevelSetOfEachName) {
    // The whole name has to match, including its case: sumlen and SumLen2 are not limited,
    // although SumLen is.
    const std::pair<const char*, const LevelSet*> cases[] = {
        {"lPresureTreshold", &kPressureLevelSet},
        {"bslPresureTreshold", &kPressureLevelSet},
        {"elPresureTreshold", &kPressureLevelSet},
        {"SumLen", &kAveragingLevelSet},
        {"bsSumLen", &kAveragingLevelSet},
        {"eSumLen", &kAveragingLevelSet},
        {"PortSpeed", nullptr},
        {"ePortNumber", nullptr},
        {"SpeedTreshold", nullptr},
        {"protocolMode", nullptr},
        {"sumlen", nullptr},
        {"SumLen2", nullptr},
    };
    // This compares addresses, so each name must lead to the one shared set and not to a set with
    // equal levels.
    for (const auto& [name, set] : cases) EXPECT_EQ(LevelSetOf(name), set) << name;
    // The sets must point at the level tables themselves, so a change to a table reaches the rule
    // that limits the settings.
    EXPECT_EQ(kPressureLevelSet.levels, PressureLevels);
    EXPECT_EQ(kAveragingLevelSet.levels, AveragingLevels);
}

// The length of 7 is what tells the encodings apart: in Latin-1 the second letter is the single
// byte 0xF6, while UTF-8 would need two bytes and make the length 8. Saving the source of the
// table in another encoding would break this.
TEST(SettingTables, LevelNamesAreLatin1) {
    EXPECT_EQ(std::strlen(AveragingLevels[0].name), 7u);
    // Where char is signed, the byte 0xF6 would read as -10 and never equal 246, hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(AveragingLevels[0].name[1]), 0xF6);
    EXPECT_STREQ(AveragingLevels[0].name + 2, "chste");
    // The two tables run in opposite directions: pressure values rise from 1 to 30, averaging
    // values fall from 19 to 4. Code that goes by index must not assume one order for both.
    const std::int32_t pressure[] = {1, 5, 15, 30}, averaging[] = {19, 14, 8, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PressureLevels[i].value, pressure[i]);
        EXPECT_EQ(AveragingLevels[i].value, averaging[i]);
    }
    // A null name at index 4 ends each list after its four levels.
    EXPECT_EQ(PressureLevels[4].name, nullptr);
    EXPECT_EQ(AveragingLevels[4].name, nullptr);
    EXPECT_STREQ(PressureLevels[1].name, "Normal");
    EXPECT_STREQ(AveragingLevels[3].name, "Exakt");
}

}  // namespace
