// inkslab capture and inkslab simulate, run as a user runs them: the real
// programs, a simulated pad on a pseudo-terminal, the driver on the native
// library, the settings in a registry file of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "strokes.h"
#include "support/pad_key.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

struct CsvRow {
    long time, x, y, pressure;
    unsigned long buttons;
};

class CaptureTest : public ::testing::Test {
protected:
    // The settings the driver will load, as .reg lines under the key.
    void WriteSettings(const std::string& values) {
        std::ofstream(m_dir / "registry.reg")
            << "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\r\n"
            << values;
    }

    // Runs `inkslab ARGS` in the test folder with its own registry file;
    // COM1 names a device that does not exist unless the program maps it.
    Result Inkslab(const std::string& args) { return Shell("'" INKSLAB_BIN "' " + args); }

    Result Shell(const std::string& command) {
        const std::string cmd = "cd '" + m_dir.string() + "' && INKSLAB_REGISTRY='" +
                                (m_dir / "registry.reg").string() +
                                "' INKSLAB_COM1=/nonexistent/tty " + command +
                                " >out.txt 2>err.txt";
        Result r;
        int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(m_dir / "out.txt");
        r.err = ReadText(m_dir / "err.txt");
        return r;
    }

    std::vector<CsvRow> ReadCsv(const std::string& name) {
        auto lines = Lines(ReadText(m_dir / name));
        EXPECT_FALSE(lines.empty());
        if (lines.empty()) return {};
        EXPECT_EQ(lines[0], "time,x,y,pressure,buttons");
        std::vector<CsvRow> rows;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            CsvRow r{};
            EXPECT_EQ(std::sscanf(lines[i].c_str(), "%ld,%ld,%ld,%ld,%lu", &r.time, &r.x, &r.y,
                                  &r.pressure, &r.buttons),
                      5)
                << lines[i];
            rows.push_back(r);
        }
        return rows;
    }

    static std::size_t PenUps(const std::vector<CsvRow>& rows) {
        std::size_t n = 0;
        for (const auto& r : rows) n += r.pressure == 0;
        return n;
    }

    CScratchDir m_scratch{"inkslab-tools-test"};
    const fs::path m_dir = m_scratch.Path();
};

// Stderr of a run with a live status line ends with the line's last state;
// everything before the status line must be empty for a usage error.
TEST_F(CaptureTest, SimulatedSignatureGivesEveryStrokeAsCsvAndSvg) {
    WriteSettings("");  // an empty key: protocol mode 0, COM1, no device key
    Result r = Inkslab("capture --simulate --quiet --svg sig.svg --csv sig.csv");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("stopped on signature sent"), std::string::npos) << r.out;

    auto rows = ReadCsv("sig.csv");
    ASSERT_GT(rows.size(), 200u);
    // The driver ends every stroke with one pen-up point.
    EXPECT_EQ(PenUps(rows), padsim::BuiltinSignature().size());
    EXPECT_EQ(rows.back().pressure, 0);
    const long height = 2000L * 2415 / 4075;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& p = rows[i];
        EXPECT_EQ(p.buttons, p.pressure ? 0xFFFFFFFFul : 0ul) << "row " << i;
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 2000);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, height);
        if (i > 0) {
            EXPECT_GT(p.time, rows[i - 1].time) << "row " << i;
        }
    }
    // Upright, as on a screen: the underline (the last stroke) lies below
    // every other stroke, and the S reaches above the rest of the name.
    std::vector<double> meanY;
    double sum = 0, count = 0;
    for (const auto& p : rows) {
        if (p.pressure == 0) {
            meanY.push_back(sum / count);
            sum = count = 0;
        } else {
            sum += p.y;
            ++count;
        }
    }
    ASSERT_EQ(meanY.size(), 5u);
    for (std::size_t i = 0; i + 1 < meanY.size(); ++i) EXPECT_LT(meanY[i], meanY.back()) << i;
    EXPECT_LT(meanY[0], meanY[1]);
    std::string svg = ReadText(m_dir / "sig.svg");
    EXPECT_NE(svg.find("viewBox=\"0 0 2000 " + std::to_string(height) + "\""), std::string::npos);
    std::size_t groups = 0;
    for (auto at = svg.find("class=\"stroke\""); at != std::string::npos;
         at = svg.find("class=\"stroke\"", at + 1)) {
        ++groups;
    }
    EXPECT_EQ(groups, padsim::BuiltinSignature().size());
}

// Mode 2: short frames on the mode's own family of settings, its geometry
// (1200 x 600 lines) and its 10 ms packet step.
TEST_F(CaptureTest, ShortFramePadMapsSamplesIntoTheOutputRectangle) {
    WriteSettings("\"protocolMode\"=\"2\"\r\n\"ePortNumber\"=\"COM4\"\r\n");
    std::ofstream samples(m_dir / "line.csv");
    samples << "x,y,pressure\n";
    for (int x = -500; x <= 500; x += 10) samples << x << ",0,60\n";
    samples << "500,0,0\n500,0,0\n";
    samples.close();

    Result r = Inkslab("capture --simulate --samples line.csv --quiet");
    ASSERT_EQ(r.code, 0) << r.err;
    auto rows = ReadCsv("signature.csv");
    ASSERT_GT(rows.size(), 50u);
    EXPECT_EQ(PenUps(rows), 1u);
    long lastX = -1;
    for (const auto& p : rows) {
        // Device y 0 is the middle of a 600-line axis: 1000 - 300 * 1000 / 600.
        EXPECT_EQ(p.y, 500);
        if (p.pressure == 0) continue;
        EXPECT_EQ(p.pressure, 60);
        EXPECT_GE(p.x, lastX);  // the averages move along the line
        lastX = p.x;
    }
    // Device x -500..500 on a 1200-line axis mapped to 2000 units.
    EXPECT_GE(rows.front().x, (-500 + 600) * 2000 / 1200);
    EXPECT_LE(lastX, (500 + 600) * 2000 / 1200);
    EXPECT_GT(lastX, 1700);
    EXPECT_NE(ReadText(m_dir / "signature.svg").find("viewBox=\"0 0 2000 1000\""),
              std::string::npos);
}

// Mode 0 descrambles with the configured PadSKey: the simulated pad must
// scramble with that key, or no frame would pass its checksum.
TEST_F(CaptureTest, ScrambledPadUsesTheConfiguredDeviceKey) {
    const std::vector<std::uint8_t> m = StoredPadKey({0x13, 0x57, 0x2A, 0x61, 0x0F});
    char stored[64];
    std::snprintf(stored, sizeof stored, "\"PadSKey\"=hex:%02x,%02x,%02x,%02x,%02x\r\n", m[0], m[1],
                  m[2], m[3], m[4]);
    WriteSettings(std::string("\"protocolMode\"=\"0\"\r\n") + stored);
    Result r = Inkslab("capture --simulate --shape circle --quiet");
    ASSERT_EQ(r.code, 0) << r.err;
    auto rows = ReadCsv("signature.csv");
    EXPECT_GT(rows.size(), 100u);
    EXPECT_EQ(PenUps(rows), 1u);
}

TEST_F(CaptureTest, StopsAfterTheRequestedNumberOfStrokesWithALiveStatusLine) {
    WriteSettings("\"protocolMode\"=\"1\"\r\n");
    Result r = Inkslab("capture --simulate --strokes 2");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("stopped on stroke count"), std::string::npos) << r.out;
    EXPECT_EQ(PenUps(ReadCsv("signature.csv")), 2u);
    // The status line is redrawn in place and ends with the final state.
    EXPECT_NE(r.err.find("packets/s  pen down"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("strokes 2"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
}

// Ctrl-C (or SIGTERM) ends a capture that has no other limit, and what was
// captured is written; ending inkslab simulate ends its padsim too.
TEST_F(CaptureTest, InterruptStopsTheCaptureAndKeepsWhatCameIn) {
    WriteSettings("\"protocolMode\"=\"1\"\r\n");
    const std::string script = "'" INKSLAB_BIN
                               "' simulate --shape circle --repeat 100 --symlink pad --hold 0 "
                               ">sim.txt 2>simerr.txt & sim=$!; "
                               "while [ ! -e pad ]; do sleep 0.05; done; "
                               "'" INKSLAB_BIN
                               "' capture --port pad --quiet & cap=$!; "
                               "sleep 2; kill -INT $cap; wait $cap; rc=$?; "
                               "kill -TERM $sim; wait $sim; echo \"simulate $?\"; exit $rc";
    std::ofstream(m_dir / "run.sh") << script << "\n";
    Result r = Shell("sh run.sh");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("stopped on interrupt"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("simulate 0"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::is_symlink(m_dir / "pad"));  // padsim ended and removed it
    EXPECT_GT(ReadCsv("signature.csv").size(), 100u);
}

// A capture that receives nothing says so and fails, with what to check.
TEST_F(CaptureTest, NoPacketsIsAFailureWithAHint) {
    struct Case {
        const char* settings;
        const char* args;
        const char* hint;
    };
    const Case cases[] = {
        {"", "capture --seconds 1 --quiet", "check the port"},
        {"", "capture --port /dev/null --seconds 1 --quiet", "check the port"},
        {"\"protocolMode\"=\"3\"\r\n", "capture --simulate --quiet", "protocol mode 3"},
    };
    for (const Case& c : cases) {
        WriteSettings(c.settings);
        Result r = Inkslab(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        auto lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1u) << c.args << ": " << r.err;
        EXPECT_NE(lines[0].find("no packets"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.hint), std::string::npos) << lines[0];
        EXPECT_FALSE(fs::exists(m_dir / "signature.csv")) << c.args;
    }
}

TEST_F(CaptureTest, PortsThatCannotWorkAreRefusedAtOnce) {
    struct Case {
        const char* settings;
        const char* args;
        const char* reason;
    };
    const Case cases[] = {
        {"\"protocolMode\"=\"7\"\r\n", "capture --simulate", "no usable port"},  // nothing read
        {"", "capture --port /nonexistent/ttyUSB0", "there is no device /nonexistent/ttyUSB0"},
    };
    for (const Case& c : cases) {
        WriteSettings(c.settings);
        Result r = Inkslab(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

TEST_F(CaptureTest, AMissingSimulatorIsNamed) {
    WriteSettings("");
    for (const char* command : {"capture --simulate", "simulate"}) {
        Result r =
            Shell(std::string("INKSLAB_PADSIM=/nonexistent/padsim '" INKSLAB_BIN "' ") + command);
        EXPECT_EQ(r.code, 1) << command;
        auto lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_NE(lines[0].find("padsim was not found"), std::string::npos) << lines[0];
    }
}

TEST_F(CaptureTest, BadUsageGivesExitTwoAndOneLine) {
    WriteSettings("");
    const char* const cases[] = {
        "capture --bogus",
        "capture stray",
        "capture --seconds",
        "capture --seconds 0",
        "capture --seconds ten",
        "capture --strokes 0",
        "capture --strokes 2x",
        "capture --idle -1",
        "capture --width 8",
        "capture --port ''",
        "capture --port /dev/null --simulate",
        "capture --samples x.csv",
        "capture --simulate --samples x.csv --shape line",
        "capture --svg same --csv same",
        "capture --simulate --shape hexagon --quiet",
        "capture --simulate --samples missing.csv --quiet",
        "simulate --bogus",
        "simulate --mode 256",
        "simulate --rate 0",
        "simulate --fast --rate 100",
        "simulate --hold -5",
        "simulate --key 12345",
        "simulate --shape hexagon",
        "simulate --samples missing.csv",
        "simulate --shape line --samples x.csv",
    };
    for (const char* args : cases) {
        Result r = Inkslab(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        auto lines = Lines(r.err);
        EXPECT_EQ(lines.size(), 1u) << args << ": " << r.err;
    }
}

TEST_F(CaptureTest, HelpDescribesEveryOption) {
    struct Case {
        const char* command;
        std::vector<const char*> options;
    };
    const Case cases[] = {
        {"capture",
         {"--port", "--simulate", "--samples", "--shape", "--seconds", "--strokes", "--idle",
          "--svg", "--csv", "--width", "--quiet", "--registry", "--help"}},
        {"simulate",
         {"--mode", "--key", "--samples", "--shape", "--repeat", "--rate", "--fast", "--symlink",
          "--wait-file", "--delay", "--hold", "--registry", "--help"}},
    };
    for (const Case& c : cases) {
        Result r = Inkslab(std::string(c.command) + " --help");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        for (const char* option : c.options) {
            EXPECT_NE(r.out.find(std::string("  ") + option + " "), std::string::npos)
                << c.command << " " << option;
        }
    }
}

// inkslab simulate for another program: the path comes first on stdout,
// and a capture on that device (named through a symlink) reads the pad.
TEST_F(CaptureTest, SimulatedPadServesAnotherProgram) {
    WriteSettings("\"protocolMode\"=\"1\"\r\n");
    const std::string script = "'" INKSLAB_BIN
                               "' simulate --shape square --symlink pad --wait-file go --delay 300 "
                               "--hold 1500 >sim.txt 2>simerr.txt & "
                               "while [ ! -e pad ]; do sleep 0.05; done; "
                               "(sleep 1.5; touch go) & "
                               "'" INKSLAB_BIN
                               "' capture --port pad --idle 0.5 --seconds 20 --quiet; rc=$?; wait; "
                               "exit $rc";
    std::ofstream(m_dir / "run.sh") << script << "\n";
    Result r = Shell("sh run.sh");
    ASSERT_EQ(r.code, 0) << r.err << ReadText(m_dir / "simerr.txt");
    EXPECT_NE(r.out.find("stopped on pen at rest"), std::string::npos) << r.out;
    auto sim = Lines(ReadText(m_dir / "sim.txt"));
    ASSERT_EQ(sim.size(), 1u);
    EXPECT_EQ(sim[0].rfind("/dev/", 0), 0u) << sim[0];
    EXPECT_NE(ReadText(m_dir / "simerr.txt").find("INKSLAB_COM1=" + sim[0]), std::string::npos);
    EXPECT_FALSE(fs::is_symlink(m_dir / "pad"));  // removed when the pad ends
    auto rows = ReadCsv("signature.csv");
    EXPECT_GT(rows.size(), 100u);
    EXPECT_EQ(PenUps(rows), 1u);
}

// File names reach padsim as they are, never as shell syntax.
TEST_F(CaptureTest, FileNamesAreNeverShellSyntax) {
    WriteSettings("\"protocolMode\"=\"1\"\r\n");
    const std::string name = "it's $(touch pwned) `touch pwned2`.csv";
    std::ofstream(m_dir / name) << "100,100,80\n110,100,80\n120,100,80\n130,100,80\n"
                                   "140,100,80\n150,100,80\n150,100,0\n150,100,0\n";
    Result r = Inkslab(
        "capture --simulate --quiet --samples \"it's \\$(touch pwned) "
        "\\`touch pwned2\\`.csv\"");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(m_dir / "pwned"));
    EXPECT_FALSE(fs::exists(m_dir / "pwned2"));
    EXPECT_EQ(PenUps(ReadCsv("signature.csv")), 1u);
}

}  // namespace
