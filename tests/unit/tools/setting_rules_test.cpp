// The rules inkslab config set applies: each setting the driver reads takes
// what the driver takes, in the forms it reads, and refuses the rest with
// the reason; names the driver does not read are refused.
#include "inkslab/setting_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/setting_defaults.h"
#include "core/protocol_modes.h"

namespace {

using EKind = SettingVerdict::EKind;
constexpr EValueForm kText = EValueForm::Text;
constexpr EValueForm kDword = EValueForm::Dword;
constexpr EValueForm kBinary = EValueForm::Binary;

struct Case {
    const char* name;
    const char* value;
    EValueForm form;
    EKind verdict;
    const char* stored;  // Store and NeedsForce: what is stored
    const char* reason;  // NeedsForce and Refuse: a part of the reason
};

const std::vector<Case> kCases = {
    // Names the driver does not read; a slip of a letter is named.
    {"bsPortNumbr", "COM3", kText, EKind::Refuse, "", "did you mean bsPortNumber?"},
    {"portnumber", "COM3", kText, EKind::Refuse, "", "did you mean"},
    {"Frobnicate", "1", kText, EKind::Refuse, "", "reads no setting 'Frobnicate'"},
    {"autoZoom", "1", kText, EKind::Refuse, "", "does not read autoZoom"},
    {"bsSpeedTreshold", "4000", kText, EKind::Refuse, "", "nothing uses it"},
    // A backslash names no subkey: the per-program keys have a command of
    // their own.
    {"Applications\\app.exe\\Compatibility", "standard", kText, EKind::Refuse, "",
     "inkslab config app NAME PROFILE"},
    {"Sub\\PortNr", "COM3", kText, EKind::Refuse, "", "holds no backslash"},
    // protocolMode: 0..3, as text or dword; any other number only by force.
    {"protocolMode", "2", kText, EKind::Store, "2", ""},
    {"PROTOCOLMODE", "3", kDword, EKind::Store, "3", ""},
    {"protocolMode", "0x1", kDword, EKind::Store, "1", ""},
    {"protocolMode", "9", kText, EKind::NeedsForce, "9", "opens none"},
    {"protocolMode", "-1", kText, EKind::NeedsForce, "-1", "no pad's"},
    {"protocolMode", "two", kText, EKind::Refuse, "", "is no protocol mode"},
    {"protocolMode", "2x", kText, EKind::Refuse, "", "is no protocol mode"},
    {"protocolMode", " 2", kText, EKind::Refuse, "", "is no protocol mode"},
    {"protocolMode", "", kText, EKind::Refuse, "", "is no protocol mode"},
    {"protocolMode", "99999999999", kText, EKind::Refuse, "", "is no protocol mode"},
    {"protocolMode", "02", kBinary, EKind::Refuse, "", "is a number"},
    // Levels: a name (any case) or a level's number; the number is stored.
    {"lPresureTreshold", "gering", kText, EKind::Store, "15", ""},
    {"bsSumLen",
     "H\xC3\xB6"
     "chste",
     kText, EKind::Store, "19", ""},
    {"eSumLen", "Mild", kDword, EKind::Store, "8", ""},
    {"SumLen", "14", kText, EKind::Store, "14", ""},
    {"lPresureTreshold", "10", kText, EKind::Refuse, "", "the driver would use 5"},
    {"SumLen", "5", kDword, EKind::Refuse, "", "the driver would use 4"},
    {"bsSumLen", "Hochst", kText, EKind::Refuse, "", "neither a number nor a level"},
    // Port names: COMn in any case or a lone n, 1..256, and text only.
    {"PortNr", "COM3", kText, EKind::Store, "COM3", ""},
    {"bsPortNumber", "com12", kText, EKind::Store, "com12", ""},
    {"ePortNumber", "7", kText, EKind::Store, "7", ""},
    {"PortNr", "COM256", kText, EKind::Store, "COM256", ""},
    {"PortNr", "COM257", kText, EKind::Refuse, "", "no port name"},
    {"PortNr", "COM0", kText, EKind::Refuse, "", "open no port"},
    {"PortNr", "ttyS0", kText, EKind::Refuse, "", "no port name"},
    {"PortNr", "", kText, EKind::Refuse, "", "no port name"},
    {"PortNr", "3", kDword, EKind::Refuse, "", "store it as text"},
    // Line speeds: 1..2147483647.
    {"PortSpeed", "9600", kText, EKind::Store, "9600", ""},
    {"ePortSpeed", "0x2580", kDword, EKind::Store, "0x2580", ""},
    {"bsPortSpeed", "0", kText, EKind::Refuse, "", "is no line speed"},
    {"PortSpeed", "4294967295", kDword, EKind::Refuse, "", "is no line speed"},
    // Words, stored as the driver spells them.
    {"Compatibility", "Standard", kText, EKind::Store, "standard", ""},
    {"compatibility", "AUTO", kText, EKind::Store, "auto", ""},
    {"Compatibility", "foo", kText, EKind::Refuse, "", "classic, standard or auto"},
    {"PadService", "Off", kText, EKind::Store, "off", ""},
    {"PadService", "on", kText, EKind::Store, "on", ""},
    {"PadService", "maybe", kText, EKind::Refuse, "", "on (the pad service"},
    {"PadService", "1", kDword, EKind::Refuse, "", "store it as text"},
    // The log file: any path, as text.
    {"TraceFile", "C:\\logs\\pad.log", kText, EKind::Store, "C:\\logs\\pad.log", ""},
    {"TraceFile", "1", kBinary, EKind::Refuse, "", "store it as text"},
    // The device key: exactly 5 bytes.
    {"PadSKey", "01,02,03,04,05", kBinary, EKind::Store, "01,02,03,04,05", ""},
    {"PadSKey", "01 02 03", kBinary, EKind::Refuse, "", "5 bytes"},
    {"PadSKey", "0102030405", kText, EKind::Refuse, "", "set-key"},
};

TEST(SettingRules, EachValueGetsTheDriversVerdict) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " = '" + c.value + "'");
        const SettingVerdict v = CheckSetting(c.name, c.value, c.form);
        EXPECT_EQ(v.kind, c.verdict) << v.reason;
        if (c.verdict != EKind::Refuse) {
            EXPECT_EQ(v.value, c.stored);
        }
        if (c.verdict != EKind::Store) {
            EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
        }
    }
}

// Every value name a load reads has a rule: the settings families of the
// modes, and the names the driver's table gives a default and reads.
TEST(SettingRules, EveryFamilysNamesHaveARuleReadInTheirModesOnly) {
    for (int mode = 0; mode <= 3; ++mode) {
        const SettingsFamily* f = ProtocolModeOf(mode).settings;
        ASSERT_NE(f, nullptr);
        for (const char* name : {f->pressureThreshold, f->sumLen, f->portName, f->portSpeed}) {
            SCOPED_TRACE(name);
            const SettingRule* rule = FindSettingRule(name);
            ASSERT_NE(rule, nullptr);
            EXPECT_TRUE(ReadInMode(*rule, mode));
            EXPECT_FALSE(ReadInMode(*rule, 7));
        }
    }
    EXPECT_FALSE(ReadInMode(*FindSettingRule("PortNr"), 1));
    EXPECT_TRUE(ReadInMode(*FindSettingRule("PortNr"), 3));  // mode 3 reads the plain names
    for (const char* always : {"protocolMode", "Compatibility", "PadService", "TraceFile"})
        EXPECT_TRUE(ReadInMode(*FindSettingRule(always), 7)) << always;
}

}  // namespace
