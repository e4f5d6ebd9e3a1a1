// Malformed settings, through a whole driver load and a session: each value
// stored in a form or with content the driver does not expect. The load
// must end with the decided fields, and the session must open the port the
// fields name at the speed they give, or fail quietly, and end cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/driver.h"
#include "entry/module.h"
#include "support/fake_registry.h"
#include "support/fake_serial.h"
#include "support/loaded_driver.h"
#include "support/manual_clock.h"
#include "support/pty_pad.h"
#include "support/recording_window.h"
#include "unit/faults/noting_serial.h"
#include "wintab/wintab_api.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct StoredValue {
    const char* name;
    std::uint32_t type;
    Bytes data;
};

Bytes Text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}
Bytes Dword(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

struct Loaded {
    std::int32_t mode;
    std::int32_t threshold;
    std::int32_t sumLen;
    std::uint32_t speed;
    std::int32_t port;
};

struct SettingCase {
    const char* name;
    std::vector<StoredValue> values;
    Loaded expected;
};

using platform::kRegBinary;
using platform::kRegDword;
using platform::kRegSz;

const std::string kLongText(5000, '7');

const std::vector<SettingCase> kSettingCases = {
    // An integer stored as a DWORD is its number; the level rules still apply.
    {"ModeAsDword", {{"protocolMode", kRegDword, Dword(2)}}, {2, 5, 4, 9600, 1}},
    {"SpeedAndLevelsAsDwords",
     {{"PortSpeed", kRegDword, Dword(57600)},
      {"lPresureTreshold", kRegDword, Dword(10)},
      {"SumLen", kRegDword, Dword(14)}},
     {0, 5, 14, 57600, 1}},
    {"ModeNotANumber", {{"protocolMode", kRegSz, Text("two")}}, {0, 5, 4, 115200, 1}},
    {"ModeEmptyText", {{"protocolMode", kRegSz, Text("")}}, {0, 5, 4, 115200, 1}},
    {"ModeNoTerminator", {{"protocolMode", kRegSz, {'2'}}}, {2, 5, 4, 9600, 1}},
    {"ModeNumberThenJunk", {{"protocolMode", kRegSz, Text(" 2x")}}, {2, 5, 4, 9600, 1}},
    // Modes outside 0..3 read nothing more: every other field stays 0.
    {"ModeNegative", {{"protocolMode", kRegSz, Text("-1")}}, {-1, 0, 0, 0, 0}},
    {"ModeHuge",
     {{"protocolMode", kRegSz, Text("99999999999999999999")}},
     {2147483647, 0, 0, 0, 0}},
    {"ModeBinary", {{"protocolMode", kRegBinary, {0xFF, 0xFE, 0x00}}}, {0, 5, 4, 115200, 1}},
    // Levels: anything off the level tables falls back to Normal / Exakt.
    {"ThresholdOffTheLevels",
     {{"lPresureTreshold", kRegSz, Text("10")}, {"SumLen", kRegSz, Text("-3")}},
     {0, 5, 4, 115200, 1}},
    {"ThresholdHugeAndWindowHuge",
     {{"lPresureTreshold", kRegSz, Text("4294967296")}, {"SumLen", kRegSz, Text("1000000")}},
     {0, 5, 4, 115200, 1}},
    {"LevelsWithTrailingJunk",
     {{"lPresureTreshold", kRegSz, Text("15 units")}, {"SumLen", kRegSz, Text("19;")}},
     {0, 15, 19, 115200, 1}},
    // Port names: COMn in any letter case or a lone n, 1..256; anything
    // else names no port (0) and nothing is opened.
    {"PortEmpty", {{"PortNr", kRegSz, Text("")}}, {0, 5, 4, 115200, 0}},
    {"PortNotADigit", {{"PortNr", kRegSz, Text("COMX")}}, {0, 5, 4, 115200, 0}},
    {"PortLoneDigit", {{"PortNr", kRegSz, Text("7")}}, {0, 5, 4, 115200, 7}},
    {"PortSmallLetters", {{"PortNr", kRegSz, Text("com4")}}, {0, 5, 4, 115200, 4}},
    {"PortTwoDigits", {{"PortNr", kRegSz, Text("COM12")}}, {0, 5, 4, 115200, 12}},
    {"PortPastTheLast", {{"PortNr", kRegSz, Text("COM4294967308")}}, {0, 5, 4, 115200, 0}},
    // The port name is a text setting: a DWORD there is still no name.
    {"PortAsDword", {{"PortNr", kRegDword, Dword(3)}}, {0, 5, 4, 115200, 0}},
    {"PortVeryLong", {{"PortNr", kRegSz, Text(kLongText)}}, {0, 5, 4, 115200, 0}},
    // Speeds are taken as read, whatever they are.
    {"SpeedZero", {{"PortSpeed", kRegSz, Text("0")}}, {0, 5, 4, 0, 1}},
    {"SpeedNegative", {{"PortSpeed", kRegSz, Text("-1")}}, {0, 5, 4, 4294967295u, 1}},
    {"SpeedNotANumber", {{"PortSpeed", kRegSz, Text("fast")}}, {0, 5, 4, 0, 1}},
    // A device key of the wrong length or kind leaves the zero key.
    {"KeyTooShort", {{"PadSKey", kRegBinary, {1, 2, 3}}}, {0, 5, 4, 115200, 1}},
    {"KeyTooLong", {{"PadSKey", kRegBinary, Bytes(300, 0xAB)}}, {0, 5, 4, 115200, 1}},
    {"KeyAsText", {{"PadSKey", kRegSz, Text("12345")}}, {0, 5, 4, 115200, 1}},
    {"KeyEmpty", {{"PadSKey", kRegBinary, {}}}, {0, 5, 4, 115200, 1}},
    // Mode 3 reads the plain names.
    {"KeyLearningWithJunk",
     {{"protocolMode", kRegSz, Text("3")}, {"PortNr", kRegSz, Text("COM")}},
     {3, 5, 4, 115200, 0}},
};

class SettingsFaultTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SettingsFaultTest, LoadsTheDecidedFieldsAndRunsASessionOnThem) {
    const SettingCase& c = GetParam();
    CManualClock clock(1000);
    CClockInstall clockInstall(&clock);
    CScriptedSerial line(clock);
    CSerialInstall serialInstall(&line);
    CFakeRegistry registry;
    CRegistryInstall registryInstall(&registry);
    for (const StoredValue& v : c.values) registry.Set(kSettingsKeyPath, v.name, v.type, v.data);
    // The port the fields name exists; with none named, COM1 does, and
    // must not be opened.
    const bool portNamed = c.expected.port != 0;
    line.SetOnlyPort(portNamed ? "COM" + std::to_string(c.expected.port) : "COM1");

    ASSERT_TRUE(DriverLoad());
    EXPECT_EQ(CurrentSettings().nProtocolMode, c.expected.mode);
    EXPECT_EQ(CurrentSettings().nPressureThreshold, c.expected.threshold);
    EXPECT_EQ(CurrentSettings().nSumLen, c.expected.sumLen);
    EXPECT_EQ(CurrentSettings().nPortSpeed, c.expected.speed);
    EXPECT_EQ(CurrentSettings().nPortNumber, c.expected.port);

    CRecordingWindow window;
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(window.Handle(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    if (!portNamed) {
        // The run stands and is tried again (each try gives the timer
        // resolution back), and no try opens anything.
        ASSERT_TRUE(WaitUntil([&] { return clock.EndCalls() >= 2; }));
        EXPECT_EQ(line.CountOps(ESerialOp::Open), 0u);
    } else {
        ASSERT_TRUE(line.WaitForOp(ESerialOp::Open));
        EXPECT_EQ(line.Calls().front().name, "COM" + std::to_string(c.expected.port));
        ASSERT_TRUE(line.WaitForOp(ESerialOp::SetSettings));
        for (const SerialCall& call : line.Calls())
            if (call.op == ESerialOp::SetSettings) {
                EXPECT_EQ(call.settings.baudRate, c.expected.speed);
                break;
            }
    }
    EXPECT_EQ(WTClose(h), 1);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(clock.PeriodDepth(), 0);
    DriverUnload();
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFaultTest, ::testing::ValuesIn(kSettingCases),
                         [](const auto& info) { return std::string(info.param.name); });

#if !defined(_WIN32)  // a pseudo-terminal, which only Linux has
// A speed the terminal cannot take, on a real pseudo-terminal: the port is
// closed again at once, the open is retried while the run stands, nothing
// is read, and the timer resolution is given back.
TEST(SettingsFaults, SpeedThePortRefusesIsRetriedQuietly) {
    for (const char* speed : {"0", "12345", "-1", "115200"}) {
        SCOPED_TRACE(speed);
        CManualClock clock(1000);
        CClockInstall clockInstall(&clock);
        CNotingSerial serial(platform::Serial());
        CSerialInstall serialInstall(&serial);
        CFakeRegistry registry;
        CRegistryInstall registryInstall(&registry);
        registry.SetString(kSettingsKeyPath, "PortNr", "COM5");
        registry.SetString(kSettingsKeyPath, "PortSpeed", speed);
        CPtyPad pad(5, "/tmp/inkslab-speed-com" + std::to_string(::getpid()));
        ASSERT_TRUE(pad.Plug());
        ASSERT_TRUE(DriverLoad());
        CRecordingWindow window;
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
        HCTX h = WTOpenA(window.Handle(), &ctx, 1);
        ASSERT_TRUE(WaitUntil([&] { return serial.m_taken + serial.m_refused > 0; }));
        const bool supported = std::string(speed) == "115200";
        if (supported) {
            EXPECT_TRUE(WaitUntil([&] { return serial.m_reads > 0; }));
        } else {
            // The run stands: the open is tried again about once a second
            // (at once on the manual clock), each time refused, and nothing
            // is read.
            EXPECT_TRUE(WaitUntil([&] { return serial.m_refused > 1; }));
            EXPECT_TRUE(platform::TestEvent(CLoadedDriver::Worker().RunEvent()));
            EXPECT_EQ(serial.m_reads.load(), 0u);
        }
        // Refused only by the opens; the close's own write (control lines
        // down) is taken.
        if (supported) {
            EXPECT_EQ(serial.m_refused.load(), 0);
        }
        EXPECT_EQ(WTClose(h), 1);
        EXPECT_EQ(clock.PeriodDepth(), 0);
        DriverUnload();
    }
}
#endif

}  // namespace
