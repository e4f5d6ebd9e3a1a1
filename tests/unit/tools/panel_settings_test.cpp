// The model of the inkSlab Pad window: what it shows is what a driver load
// reads; Apply writes only the changed values, as text, and a write that
// fails leaves the settings as they were; the driver's log tells the port's
// fate.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "config/key.h"
#include "inkslab/tool_registry.h"
#include "panel/driver_log.h"
#include "panel/panel_settings.h"
#include "panel/setting_texts.h"
#include "service/service_program.h"
#include "support/fake_registry.h"

namespace {

// The fake registry, refusing writes of one value name with "access denied".
class CRefusingRegistry : public platform::IRegistry {
public:
    // The wrapped registry is held by reference, so it must outlive this object.
    explicit CRefusingRegistry(CFakeRegistry& inner) : m_inner(inner) {}
    long CreateKey(const char* path, platform::RegKey* key) override {
        return Note(m_inner.CreateKey(path, key));
    }
    long OpenKey(const char* path, platform::RegKey* key) override {
        return Note(m_inner.OpenKey(path, key));
    }
    long QueryValue(platform::RegKey key, const char* name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size) override {
        return Note(m_inner.QueryValue(key, name, type, data, size));
    }
    long SetValue(platform::RegKey key, const char* name, std::uint32_t type,
                  const std::uint8_t* data, std::uint32_t size) override {
        // Counted before the refusal check, so a refused write counts too, and a count of zero
        // proves that no write was even tried.
        ++m_sets;
        // Returns before the inner registry is reached, so a refused write leaves the stored value
        // as it was. The comparison is of the text and is case-sensitive.
        if (name == m_refused) return Note(5);
        return Note(m_inner.SetValue(key, name, type, data, size));
    }
    // Does not pass through Note: closing the key after a failed write would otherwise replace the
    // failure that LastError is still to report.
    long CloseKey(platform::RegKey key) override { return m_inner.CloseKey(key); }
    long DeleteValue(platform::RegKey key, const char* name) override {
        return Note(m_inner.DeleteValue(key, name));
    }

    std::string m_refused;
    int m_sets = 0;
    long m_last = 0;

private:
    // Keeps only the latest result, so a success after a failure wipes the failure out.
    long Note(long r) {
        m_last = r;
        return r;
    }
    CFakeRegistry& m_inner;
};

// Hands the refusing registry to the base class for the real reads and writes, and keeps its own
// pointer to it so that LastError can look at the last result. The fixed texts from Where and
// LastError end up in the error message that a failed Apply gives.
class CTestStore : public CToolRegistry {
public:
    explicit CTestStore(CRefusingRegistry* reg) : CToolRegistry(reg), m_reg(reg) {}
    const char* Kind() const override { return "registry key"; }
    std::string Where() const override { return "the test key"; }
    // Any nonzero result reads as the same words, and zero as no error, so the answer holds only
    // until the next noted registry call.
    std::string LastError() const override { return m_reg->m_last ? "access denied" : ""; }
    std::string FileTrouble() const override { return {}; }

private:
    CRefusingRegistry* m_reg;
};

class PanelSettingsTest : public ::testing::Test {
protected:
    // Looks into the fake directly, past m_reg, so that checking a value changes neither the write
    // count nor the last result. A missing value gives nullopt, which keeps it apart from a stored
    // empty text.
    std::optional<std::string> Text(const std::string& name) const {
        auto v = m_fake.Get(kSettingsKeyPath, name);
        if (!v) return std::nullopt;
        EXPECT_EQ(v->type, platform::kRegSz) << name;
        // Going through c_str() cuts the text at its first NUL, so a value stored with its
        // terminator compares equal to the plain literal.
        return std::string(v->data.begin(), v->data.end()).c_str();
    }
    void Seed(const std::string& name, const std::string& text) {
        m_fake.SetString(kSettingsKeyPath, name, text);
    }

    // The order of these three matters: m_reg refers to m_fake and m_store points to m_reg, so
    // each must be built after the one it uses and destroyed before it.
    CFakeRegistry m_fake;
    CRefusingRegistry m_reg{m_fake};
    CTestStore m_store{&m_reg};
};

TEST_F(PanelSettingsTest, ShowsWhatALoadReads) {
    Seed("protocolMode", "1");
    Seed("bsPortNumber", "COM4");
    Seed("bslPresureTreshold", "10");  // no level: a load makes it Normal
    Seed("SumLen", "19");              // mode 0's family, not mode 1's
    Seed("Compatibility", "Standard");
    CPanelSettings settings(m_store);
    settings.Load();
    EXPECT_EQ(settings.LoadedMode(), 1);
    const PanelValues v = settings.LoadedFor(1);
    EXPECT_EQ(v.port, "COM4");
    // No bsPortSpeed is stored, so this is the speed mode 1 falls back to.
    EXPECT_EQ(v.speed, 115200u);
    EXPECT_EQ(v.threshold, 5);
    // bsSumLen is missing and falls back to 4; the 19 stored under SumLen must not leak into mode
    // 1.
    EXPECT_EQ(v.smoothing, 4);
    // Stored as "Standard", shown in the driver's own lower-case spelling.
    EXPECT_EQ(v.compatibility, "standard");
    EXPECT_EQ(settings.LoadedFor(0).smoothing, 19);
    EXPECT_EQ(settings.LoadedFor(2).speed, 9600u);
    // Mode 3 reads mode 0's names.
    EXPECT_EQ(settings.LoadedFor(3).smoothing, 19);
}

// The window reads by value: the load's shared answer stays as it was.
TEST_F(PanelSettingsTest, LoadingLeavesTheLoadsSharedAnswerAlone) {
    Seed("Marker", "kept");
    Seed("PortNr", "COM6");
    CKey key;
    // Must stay a reference: a copy would still read "kept" even if Load had overwritten the
    // shared string.
    const std::string& shared = key.ReadStringSetting("Marker");
    CPanelSettings settings(m_store);
    settings.Load();
    EXPECT_EQ(settings.LoadedFor(0).port, "COM6");
    EXPECT_EQ(settings.LoadedCompatibility(), "auto");
    EXPECT_EQ(shared, "kept");
}

TEST_F(PanelSettingsTest, UnchangedValuesAreNotWritten) {
    Seed("protocolMode", "1");
    Seed("bslPresureTreshold", "10");
    CPanelSettings settings(m_store);
    settings.Load();
    std::vector<PanelWrite> written;
    std::string error;
    // The threshold shown is 5 while the registry holds "10". Apply has to compare with what was
    // loaded, not with the stored text, or it would rewrite a value the user never touched.
    ASSERT_TRUE(settings.Apply(settings.LoadedFor(1), &written, &error)) << error;
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(m_reg.m_sets, 0);
    EXPECT_EQ(Text("bslPresureTreshold"), "10");  // still as the user stored it
    // A default that is merely shown does not get stored.
    EXPECT_EQ(Text("bsPortNumber"), std::nullopt);
}

TEST_F(PanelSettingsTest, ChangedValuesAreWrittenAsTextInTheModesFamily) {
    CPanelSettings settings(m_store);
    settings.Load();
    // Nothing is stored yet, so asking for mode 2's values also changes the mode. With the port
    // and the smoothing that makes three writes; the speed stays at its default and is left out.
    PanelValues v = settings.LoadedFor(2);
    v.port = "COM7";
    v.smoothing = 8;
    std::vector<PanelWrite> written;
    std::string error;
    ASSERT_TRUE(settings.Apply(v, &written, &error)) << error;
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].name, "protocolMode");
    EXPECT_EQ(Text("protocolMode"), "2");
    EXPECT_EQ(Text("ePortNumber"), "COM7");
    EXPECT_EQ(Text("eSumLen"), "8");
    EXPECT_EQ(Text("ePortSpeed"), std::nullopt);  // 9600 is what a load reads already
    EXPECT_EQ(Text("PortNr"), std::nullopt);
    // Read again: now nothing differs.
    EXPECT_EQ(settings.LoadedMode(), 2);
    // Apply has to refresh the loaded values after writing; against the old ones, v would still
    // show three changes.
    EXPECT_TRUE(settings.Changes(v).empty());
}

TEST_F(PanelSettingsTest, AModeThatReadsNoFamilyWritesOnlyModeAndCompatibility) {
    Seed("protocolMode", "7");
    CPanelSettings settings(m_store);
    settings.Load();
    PanelValues v = settings.LoadedFor(7);
    // Mode 7 has no value name for a port, so this edit yields no write. The mode equals the
    // stored one, which leaves Compatibility as the single change.
    v.port = "COM3";
    v.compatibility = "classic";
    const std::vector<PanelWrite> changes = settings.Changes(v);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].name, "Compatibility");
}

TEST_F(PanelSettingsTest, AFailedWriteSaysWhyAndPutsBackWhatWasWritten) {
    Seed("protocolMode", "1");
    m_fake.SetDword(kSettingsKeyPath, "bsPortSpeed", 57600);
    CPanelSettings settings(m_store);
    settings.Load();
    PanelValues v = settings.LoadedFor(0);  // the mode, then PortNr, PortSpeed, SumLen
    v.port = "COM3";
    v.speed = 19200;
    v.smoothing = 14;
    // SumLen comes last, so the mode, the port and the speed are already stored when the refusal
    // comes, and there is something to put back.
    m_reg.m_refused = "SumLen";
    std::vector<PanelWrite> written;
    std::string error;
    EXPECT_FALSE(settings.Apply(v, &written, &error));
    EXPECT_TRUE(written.empty());
    // The reason must be fetched before the old values are put back: each successful registry call
    // on the way resets the last result, and "access denied" would be lost.
    EXPECT_EQ(error,
              "cannot store SumLen = 14 in the test key: access denied; nothing was "
              "changed");
    EXPECT_EQ(Text("protocolMode"), "1");
    // Had no value before, so putting it back means deleting it, not storing an empty text.
    EXPECT_EQ(Text("PortNr"), std::nullopt);
    EXPECT_EQ(Text("PortSpeed"), std::nullopt);
    // A value of another form comes back in its own form.
    auto speed = m_fake.Get(kSettingsKeyPath, "bsPortSpeed");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->type, platform::kRegDword);
    // The window still shows what is stored.
    EXPECT_EQ(settings.LoadedMode(), 1);
    EXPECT_EQ(settings.LoadedFor(1).speed, 57600u);
}

TEST(PanelSpeedTest, OnlyWholeLineSpeedsRead) {
    struct Case {
        const char* text;
        bool reads;
        std::uint32_t speed;
    };
    // The range is 1 to 2147483647, the largest signed 32-bit number. 4294967297 is 2^32 + 1 and
    // would wrap to 1 in 32 bits, so it shows that overflow is refused and not cut off. A trailing
    // space is refused as well.
    const Case cases[] = {
        {"115200", true, 115200}, {"1", true, 1},     {"2147483647", true, 2147483647u},
        {"2147483648", false, 0}, {"0", false, 0},    {"-9600", false, 0},
        {"9600 ", false, 0},      {"fast", false, 0}, {"", false, 0},
        {"4294967297", false, 0}};
    for (const Case& c : cases) {
        std::uint32_t speed = 0;
        EXPECT_EQ(ParseLineSpeed(c.text, &speed), c.reads) << c.text;
        // The speed is checked for accepted texts only; what a refused text leaves in the output
        // is not pinned down.
        if (c.reads) {
            EXPECT_EQ(speed, c.speed) << c.text;
        }
    }
}

// Each choice is its list's index and stands for its stored word.
TEST(PanelTextsTest, CompatibilityChoicesAndTheirWords) {
    const auto choices = CompatibilityChoices();
    const char* words[] = {"auto", "classic", "standard"};
    // Stops the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ(choices.size(), std::size(words));
    for (std::size_t i = 0; i < choices.size(); ++i) {
        EXPECT_EQ(choices[i].value, static_cast<std::int32_t>(i));
        EXPECT_EQ(choices[i].label, words[i]);
        EXPECT_STREQ(CompatibilityWord(choices[i].value), words[i]);
        EXPECT_EQ(CompatibilityValue(words[i]), choices[i].value);
    }
    // Words are matched in any case. An unknown word, like a value outside the list, falls back to
    // auto.
    EXPECT_EQ(CompatibilityValue("Standard"), 2);
    EXPECT_EQ(CompatibilityValue("whatever"), 0);
    EXPECT_STREQ(CompatibilityWord(7), "auto");
}

TEST(PanelTextsTest, TheSpeedNoteNamesTheModesDefault) {
    EXPECT_EQ(SpeedNote(2), "Pads of this mode send at 9600 bit/s, the mode's default.");
    EXPECT_EQ(SpeedNote(5), "");
}

TEST(PanelTextsTest, LevelsShowTheirStoredNamesAndValues) {
    const auto thresholds = ThresholdChoices();
    ASSERT_EQ(thresholds.size(), 4u);
    EXPECT_EQ(thresholds[1].label, "Normal (5)");
    const auto smoothing = SmoothingChoices();
    ASSERT_EQ(smoothing.size(), 4u);
    // The literal is split because a hex escape takes in every hex digit that follows: the c of
    // "chste" would otherwise become part of \xB6.
    EXPECT_EQ(smoothing[0].label,
              "H\xC3\xB6"
              "chste (19)");
    for (const auto* set : {&thresholds, &smoothing}) {
        for (const SettingChoice& c : *set) {
            EXPECT_FALSE(c.explanation.empty()) << c.label;
        }
    }
}

}  // namespace

namespace {

// The driver's log lines about its port, as the window reads them.
TEST(PanelDriverLogTest, ThePortsFateFromThisProcesssLines) {
    struct Case {
        const char* line;
        CDriverLog::EPort port;
    };
    // The 412 in the brackets is the process number given to Follow; lines that carry another one
    // are passed over.
    const char* const head = "2026-12-25 02:41:07.123 [412:77] ";
    // Errors 2 and 3 mean that there is no such port, 5 and 32 that it is there but held by
    // another, and any other number, such as 87, is a plain failure.
    const Case cases[] = {
        {"port \\\\.\\COM5 open at 115200 bit/s, protocol mode 1", CDriverLog::EPort::Open},
        {"port \\\\.\\COM5 does not open: error 2: File not found.", CDriverLog::EPort::Absent},
        {"port \\\\.\\COM5 does not open: error 3: Path not found.", CDriverLog::EPort::Absent},
        {"port \\\\.\\COM5 does not open: error 5: Access denied.", CDriverLog::EPort::Busy},
        {"port \\\\.\\COM5 does not open: error 32: The process cannot access the file",
         CDriverLog::EPort::Busy},
        {"port \\\\.\\COM5 does not open: error 87: The parameter is incorrect.",
         CDriverLog::EPort::Failed},
    };
    for (const Case& c : cases) {
        // A new log for each case, so that no state from the line before can make a case pass.
        CDriverLog log;
        log.Follow("", 412);
        EXPECT_TRUE(log.Take(std::string(head) + c.line)) << c.line;
        EXPECT_EQ(log.Port(), c.port) << c.line;
        EXPECT_EQ(log.PortName(), "COM5") << c.line;
    }
    CDriverLog log;
    log.Follow("", 412);
    // Another process's driver, and lines that are no port event, change nothing.
    EXPECT_FALSE(log.Take("2026-12-25 02:41:07.123 [413:77] port \\\\.\\COM5 open at 9600 bit/s"));
    EXPECT_FALSE(log.Take(std::string(head) + "WTInfoW"));
    EXPECT_EQ(log.Port(), CDriverLog::EPort::Unknown);
    EXPECT_TRUE(
        log.Take(std::string(head) + "port \\\\.\\COM5 open at 9600 bit/s, protocol mode 2"));
    EXPECT_TRUE(log.Take(std::string(head) + "port lost: tried again about once a second"));
    EXPECT_EQ(log.Port(), CDriverLog::EPort::Lost);
    // This line names no port; it only turns Lost back into Open, so it depends on the lines taken
    // before it.
    EXPECT_TRUE(log.Take(std::string(head) + "port back"));
    EXPECT_EQ(log.Port(), CDriverLog::EPort::Open);
    // Read through the pad service, whose process holds the port.
    EXPECT_TRUE(log.Take(std::string(head) + kServiceReadsLine));
    EXPECT_EQ(log.Port(), CDriverLog::EPort::Shared);
}

TEST(PanelDriverLogTest, FollowsTheFileFromWhereItEnded) {
    const std::string path = ::testing::TempDir() + "panel-driver-log-" +
                             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                             ".log";
    {
        // The block closes the stream, which puts the text in the file before Follow looks for its
        // end. Binary mode keeps line ends exactly as written.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << "2026-12-25 02:41:07.123 [9:1] port COM5 does not open: error 5: Access denied.\n";
    }
    CDriverLog log;
    log.Follow(path, 9);
    EXPECT_FALSE(log.Poll());  // what was there before the load is not this load's
    {
        std::ofstream f(path, std::ios::binary | std::ios::app);
        f << "2026-12-25 02:41:08.000 [9:1] port COM5 does not open: error 2: File not f";
    }
    EXPECT_FALSE(log.Poll());  // half a line waits for its end
    {
        std::ofstream f(path, std::ios::binary | std::ios::app);
        f << "ound.\r\n";
    }
    // The half line kept from the last Poll and the new bytes now make one whole line.
    EXPECT_TRUE(log.Poll());
    EXPECT_EQ(log.Port(), CDriverLog::EPort::Absent);
    // The reason ends at the full stop: neither the carriage return nor the line feed may stay in
    // it.
    EXPECT_EQ(log.Reason(), "error 2: File not found.");
    std::remove(path.c_str());
}

}  // namespace
