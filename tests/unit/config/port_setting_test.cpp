// The port-name rule: which texts name a port, and what the tools and the
// log say of a port setting that names none.
#include "config/port_setting.h"

#include <gtest/gtest.h>

#include "config/key.h"
#include "platform/port_names.h"
#include "support/fake_registry.h"

namespace {

// Two rules are held side by side for each text. A setting takes COM in any letter case or a lone
// number, while a device name must be COM in capitals with its number: com3 gives 3 and 0.
struct NameCase {
    const char* text;
    int setting;  // PortSettingNumber: what a stored port setting names
    int device;   // ComPortNumber: the device names the driver opens
};

// COM4294967297 guards against overflow: it is 2^32 + 1, which would wrap to port 1 in 32 bits, so
// the range check must not be fooled. COM012 and 07 show that a leading zero is refused even when
// the number would be in range.
TEST(PortNames, WhichTextsNameAPort) {
    const NameCase cases[] = {
        {"COM1", 1, 1},        {"COM9", 9, 9},   {"COM10", 10, 10}, {"COM256", 256, 256},
        {"com3", 3, 0},        {"Com12", 12, 0}, {"cOm7", 7, 0},    {"7", 7, 0},
        {"256", 256, 0},       {"1", 1, 0},      {"COM257", 0, 0},  {"257", 0, 0},
        {"COM0", 0, 0},        {"0", 0, 0},      {"COM012", 0, 0},  {"07", 0, 0},
        {"COM", 0, 0},         {"CO", 0, 0},     {"", 0, 0},        {"COM+3", 0, 0},
        {"COM-1", 0, 0},       {"-1", 0, 0},     {"COM12 ", 0, 0},  {" 7", 0, 0},
        {"COMx", 0, 0},        {"tty7", 0, 0},   {"LPT1", 0, 0},    {"COM4294967297", 0, 0},
        {"\\\\.\\COM3", 0, 0},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(platform::PortSettingNumber(c.text), c.setting) << '"' << c.text << '"';
        EXPECT_EQ(platform::ComPortNumber(c.text), c.device) << '"' << c.text << '"';
    }
    // A null text is accepted by both functions and names no port.
    EXPECT_EQ(platform::PortSettingNumber(nullptr), 0);
    EXPECT_EQ(platform::ComPortNumber(nullptr), 0);
}

// Number 0 alone is ambiguous: it stands for a refused name and for a mode without a port setting.
// A null valueName marks the second, which has no problem to report.
struct ProblemCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> values;
    const char* valueName;  // the setting the mode reads; null: none
    int number;
    const char* problem;  // empty: none
};

TEST(PortSetting, TheConfiguredModesSettingAndWhyItOpensNoPort) {
    // The tail starts with the closing quote, so a case gives only the setting's name, the opening
    // quote and the stored text, as in ePortNumber "COM0.
    const std::string tail =
        "\" is not a port name (COM1 to COM256, or 1 to 256): no port is opened";
    const std::string longText(60, 'x');
    const std::vector<ProblemCase> cases = {
        {"the default", {}, "PortNr", 1, ""},
        {"mode 1's family",
         {{"protocolMode", "1"}, {"bsPortNumber", "com4"}},
         "bsPortNumber",
         4,
         ""},
        {"a name that is no port",
         {{"protocolMode", "2"}, {"ePortNumber", "COM0"}},
         "ePortNumber",
         0,
         "ePortNumber \"COM0"},
        {"empty", {{"PortNr", ""}}, "PortNr", 0, "PortNr \""},
        {"another family's is not read",
         {{"protocolMode", "3"}, {"ePortNumber", "x"}},
         "PortNr",
         1,
         ""},
        {"a mode that reads no port setting", {{"protocolMode", "5"}}, nullptr, 0, ""},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFakeRegistry fake;
        // A new fake registry for each case means nothing has to be deleted between them.
        CRegistryInstall install(&fake);
        for (const auto& [name, text] : c.values) fake.SetString(kSettingsKeyPath, name, text);
        const PortSetting s = ReadPortSetting();
        EXPECT_STREQ(s.valueName ? s.valueName : "(none)", c.valueName ? c.valueName : "(none)");
        EXPECT_EQ(s.number, c.number);
        const std::string problem = PortSettingProblem(s);
        // No problem must be exactly the empty string. Otherwise the search is held to position 0,
        // so the message must begin with the expected clause but may go on after it.
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "");
        else
            EXPECT_EQ(problem.rfind(c.problem + tail, 0), 0u) << problem;
    }
    // A long text is cut in the clause, which goes into one line.
    CFakeRegistry fake;
    CRegistryInstall install(&fake);
    fake.SetString(kSettingsKeyPath, "PortNr", longText);
    const std::string problem = PortSettingProblem(ReadPortSetting());
    // The full run of 60 characters must not appear, and the text that does must end in 40 of them
    // followed by dots, inside the quotes.
    EXPECT_EQ(problem.find(longText), std::string::npos);
    EXPECT_NE(problem.find(longText.substr(0, 40) + "...\" is not a port name"), std::string::npos);
}

}  // namespace
