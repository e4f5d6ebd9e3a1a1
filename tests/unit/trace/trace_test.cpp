// The diagnostic log on the fakes: a session's log holds the load, the
// calls, the port's open and close, damaged frames with the decoder's text
// and every point; a port that does not open is logged with the system's
// reason; with no TraceFile nothing at all is formatted; at its size limit
// the log begins a new file and keeps every line whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/load_settings.h"
#include "core/api_trace.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "support/scratch_dir.h"
#include "wintab/wintab_api.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines' texts, after the time and [process:thread]; every line must
// have both.
std::vector<std::string> Texts(const std::vector<std::string>& lines) {
    static const std::regex kHead(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+:\d+\] (.*)$)");
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, kHead)) << line;
        texts.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return texts;
}

// The index of the first text at or after `from` that contains `part`.
std::size_t Find(const std::vector<std::string>& texts, const std::string& part,
                 std::size_t from = 0) {
    for (std::size_t i = from; i < texts.size(); ++i)
        if (texts[i].find(part) != std::string::npos) return i;
    return texts.size();
}

// Frames 1, 2, then 5 (a break in the numbering: the decoder drops it), 6,
// and one frame with no pressure.
void ScriptSession(CScriptedSerial& line) {
    int t = 2001;
    for (int n : {1, 2, 5, 6})
        line.AddBytesAt(static_cast<std::uint32_t>(t++),
                        padframes::LongFrame(100 + n, -50, 60, n, 0, true));
    line.AddBytesAt(static_cast<std::uint32_t>(t), padframes::LongFrame(0, 0, 0, 7, 0, true));
}

void RunSession(CLoadedDriver& d) {
    ScriptSession(d.m_line);
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(d.m_line.WaitUntilConsumed());
    ASSERT_TRUE(WaitUntil([] { return PacketQueue().GetCount() >= 4; }));
    WTClose(h);
}

class TraceTest : public ::testing::Test {
protected:
    void TearDown() override { SetTraceLimit(0); }
    CScratchDir m_dir{"inkslab-trace"};
    const fs::path m_log = m_dir.Path() / "driver.log";
};

TEST_F(TraceTest, ASessionLogsTheLoadCallsPortFramesAndPoints) {
    const std::string log = m_log.string();
    {
        DriverSettings s;
        s.traceFile = log.c_str();
        CLoadedDriver d(s);
        ASSERT_TRUE(d.Loaded());
        ASSERT_TRUE(TraceOn());
        RunSession(d);
    }
    EXPECT_FALSE(TraceOn()) << "the unload closes the log";
    const std::vector<std::string> texts = Texts(ReadLines(m_log));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().rfind("driver ", 0), 0u) << texts.front();
    EXPECT_NE(texts.front().find(" loaded ("), std::string::npos) << texts.front();
    const std::size_t open = Find(texts, "WTOpen");
    const std::size_t opened = Find(texts, "port COM3 open at 115200 bit/s, protocol mode 1", open);
    const std::size_t first = Find(texts, "\tX=00101\t|\tY=-0050 \t|\tWidth=00060", opened);
    const std::size_t dropped = Find(texts, "************ INVALID FRAME NR   iCnt = 1", first);
    const std::size_t close = Find(texts, "WTClose", dropped);
    const std::size_t closed = Find(texts, "port closed", close);
    const std::size_t unloaded = Find(texts, "driver unloaded", closed);
    EXPECT_LT(unloaded, texts.size()) << "in order: open, port, point, dropped frame, close, "
                                         "port closed, unload";
    EXPECT_LT(Find(texts, "X=00102"), dropped);
    EXPECT_LT(Find(texts, "X=00106", dropped), close);
}

TEST_F(TraceTest, APortThatDoesNotOpenIsLoggedWithTheSystemsReason) {
    const std::string log = m_log.string();
    {
        DriverSettings s;
        s.traceFile = log.c_str();
        CLoadedDriver d(s);
        d.m_line.SetOnlyPort("COM4");
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
        HCTX h = WTOpenA(d.Window(), &ctx, 1);
        ASSERT_TRUE(d.m_line.WaitForOp(ESerialOp::Open));
        WTClose(h);
    }
    const std::vector<std::string> texts = Texts(ReadLines(m_log));
    const std::size_t failed = Find(texts, "port COM3 does not open: error ");
    ASSERT_LT(failed, texts.size());
    EXPECT_EQ(Find(texts, "port COM3 open at"), texts.size());
}

TEST_F(TraceTest, WithNoTraceFileNothingIsFormatted) {
    const std::uint64_t before = TraceLinesFormatted();
    {
        CLoadedDriver d;
        ASSERT_TRUE(d.Loaded());
        EXPECT_FALSE(TraceOn());
        RunSession(d);
        // The decoder kept what it would have said, unformatted.
        EXPECT_EQ(TraceLinesFormatted(), before);
    }
    EXPECT_EQ(TraceLinesFormatted(), before);
    EXPECT_FALSE(fs::exists(m_log));
}

TEST_F(TraceTest, AFileThatDoesNotOpenLeavesTheLogOff) {
    const std::string log = (m_dir.Path() / "no-such-folder" / "driver.log").string();
    DriverSettings s;
    s.traceFile = log.c_str();
    CLoadedDriver d(s);
    EXPECT_TRUE(d.Loaded());
    EXPECT_FALSE(TraceOn());
}

TEST_F(TraceTest, AtItsLimitTheLogBeginsANewFileAndKeepsEveryLineWhole) {
    SetTraceLimit(4000);
    ASSERT_TRUE(OpenTrace(m_log.string().c_str()));
    for (int i = 0; i < 60; ++i) TraceLine("line %03d of the test, padded to some length", i);
    CloseTrace();
    const fs::path older = m_log.string() + ".1";
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(older), 4000u);
    EXPECT_LE(fs::file_size(m_log), 4000u);
    std::vector<std::string> texts = Texts(ReadLines(older));
    const std::vector<std::string> newer = Texts(ReadLines(m_log));
    EXPECT_FALSE(newer.empty());
    texts.insert(texts.end(), newer.begin(), newer.end());
    ASSERT_EQ(texts.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        char want[64];
        std::snprintf(want, sizeof want, "line %03d of the test, padded to some length", i);
        EXPECT_EQ(texts[static_cast<std::size_t>(i)], want);
    }
}

TEST_F(TraceTest, TheLogFileComesFromTraceFileOrTheEnvironment) {
    CFakeRegistry registry;
    CRegistryInstall install{&registry};
    EXPECT_EQ(TraceFileSetting(), "");
    registry.SetString(kSettingsKeyPath, "TraceFile", "/somewhere/driver.log");
    EXPECT_EQ(TraceFileSetting(), "/somewhere/driver.log");
#if !defined(_WIN32)
    ::setenv("INKSLAB_TRACE", "/elsewhere/driver.log", 1);
    EXPECT_EQ(TraceFileSetting(), "/elsewhere/driver.log");
    ::unsetenv("INKSLAB_TRACE");
#endif
}

}  // namespace
