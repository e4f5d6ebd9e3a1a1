// GCC 12 reports a false -Warray-bounds (or, with that off,
// -Wstringop-overflow) inside std::string's inlined copy (libstdc++'s
// char_traits.h) where this file joins strings; nothing here writes out of
// bounds (the ASan tree runs these tests).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/key_masks.h"
#include "support/pad_frames.h"
#include "support/scratch_dir.h"

using padframes::Append;
using padframes::Bytes;
using padframes::LongFrame;

namespace {
namespace fs = std::filesystem;

// What one run of the command leaves behind: its exit status and the full text of both output
// streams.
struct Result {
    int code;
    std::string out, err;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so callers that
// need content must check for it.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class DecodeCommand : public ::testing::Test {
protected:
    fs::path Write(const Bytes& bytes) {
        const fs::path p = m_dir / "stream.bin";
        // Opening truncates the file, so nothing of an earlier stream remains. The stream is
        // closed on return, before the command is started and reads it.
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    // Runs the command; "%in" in args stands for the stream file.
    Result Run(const std::string& args, const Bytes& stream = {}, bool viaStdin = false) {
        const fs::path in = Write(stream);
        std::string a = args;
        const auto pos = a.find("%in");
        // Just the first "%in" is replaced. In "%in %in" the second stays as literal text, which
        // is enough to make a second input argument. The quotes keep the path one word for the
        // shell.
        if (pos != std::string::npos) a.replace(pos, 3, "'" + in.string() + "'");
        const std::string cmd = std::string("'") + INKSLAB_DECODE + "' decode " + a +
                                (viaStdin ? " < '" + in.string() + "'" : std::string()) + " > '" +
                                (m_dir / "out").string() + "' 2> '" + (m_dir / "err").string() +
                                "'";
        // The shell waits for the command to end, so both output files are complete when they are
        // read below.
        const int status = std::system(cmd.c_str());
        return {WEXITSTATUS(status), Slurp(m_dir / "out"), Slurp(m_dir / "err")};
    }

    CScratchDir m_scratch{"inkslab-decode"};
    // Must stay declared after m_scratch: members are initialized in declaration order, and this
    // one asks m_scratch for its path.
    const fs::path m_dir = m_scratch.Path();
};

// The same five bytes appear as hex digits, 135a2c7106, in the --key options below; change them
// together.
const std::uint8_t kKey[5] = {0x13, 0x5A, 0x2C, 0x71, 0x06};

// A null key builds the frames unscrambled. Either way the decoded rows are the same, so one
// expected text serves both kinds of stream.
Bytes LongStream(const std::uint8_t* key) {
    Bytes s;
    Append(s, LongFrame(100, -200, 30, 1, 7, true, key));
    Append(s, LongFrame(-2047, 2048, 127, 2, 8, true, key));
    Append(s, LongFrame(5, 6, 3, 3, 9, true, key));  // below threshold 5
    // A frame is sampled when the next header arrives. This lone header completes the third frame,
    // whose row then comes before the one for the silence at the end.
    s.push_back(0xC4);
    return s;
}

// Expected with window 1, where positions pass unaveraged and speed stays 0. The third frame has
// pressure 3, below the threshold of 5, so its width becomes 0 while its position 5,6 is kept.
const char kLongRows[] =
    "x,y,width,speed,aux1,aux2\n"
    "0,0,0,0,0,0\n"  // start-up: the first header alone
    "100,-200,30,0,1,7\n"
    "-2047,2048,127,0,2,8\n"
    "5,6,0,0,3,9\n"
    "0,0,0,0,0,0\n";  // silence: the lone header held is dropped
}  // namespace

TEST_F(DecodeCommand, ModesDecodeTheirFrames) {
    // Short frames carry no auxiliary values, so both aux columns are 0. Modes 7 and -1 decode
    // this stream just as mode 2 does.
    Bytes shortStream;
    Append(shortStream, padframes::ShortFrame(-133, 1, 64));
    Append(shortStream, padframes::ShortFrame(2048, -2047, 100));
    shortStream.push_back(0xC4);
    const char kShortRows[] =
        "x,y,width,speed,aux1,aux2\n0,0,0,0,0,0\n-133,1,64,0,0,0\n2048,-2047,100,0,0,0\n"
        "0,0,0,0,0,0\n";
    struct Case {
        const char* args;
        Bytes stream;
        const char* out;
    } cases[] = {
        {"--mode 1 --window 1 %in", LongStream(nullptr), kLongRows},
        {"--mode 0 --window 1 --key 135a2c7106 %in", LongStream(kKey), kLongRows},
        {"--mode=0 --window=1 --key=135A2C7106 %in", LongStream(kKey), kLongRows},
        {"--mode 2 --window 1 %in", shortStream, kShortRows},
        {"--mode 7 --window 1 %in", shortStream, kShortRows},
        {"--mode -1 --window 1 %in", shortStream, kShortRows},
    };
    // The mode 0 cases also cover both ways to write an option, with a space or an equals sign,
    // and hex digits in either case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args, c.stream);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(DecodeCommand, ScrambledStreamWithoutTheKeyIsRejected) {
    // Frames that do not decode are no error to the command: it still exits with 0. What matters
    // is that the true rows do not appear.
    const Result r = Run("--mode 0 --window 1 %in", LongStream(kKey));
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out, kLongRows);
    EXPECT_EQ(r.out.find("100,-200,30"), std::string::npos);
}

TEST_F(DecodeCommand, DefaultsAreThresholdFiveWindowFourModeZero) {
    // Window 4 averages; the pen-up frame (pressure 3) empties the filter.
    Bytes s;
    Append(s, LongFrame(10, 0, 50, 1));
    Append(s, LongFrame(20, 0, 50, 2));
    Append(s, LongFrame(30, 0, 50, 3));
    Append(s, LongFrame(40, 0, 50, 4));
    Append(s, LongFrame(50, 0, 4, 5));
    Append(s, LongFrame(60, 0, 5, 6));
    s.push_back(0xC4);
    // The x means grow as 10, 15, 20, 25. The fourth sample is 30 away from the first, and 30 / 4
    // gives speed 7. Pressure 4 is below 5, so 50 comes out raw with width 0; pressure 5 is
    // enough, and 60 starts a new average.
    const Result r = Run("%in", s);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "x,y,width,speed,aux1,aux2\n0,0,0,0,0,0\n10,0,50,0,1,0\n15,0,50,0,2,0\n"
              "20,0,50,0,3,0\n25,0,50,7,4,0\n50,0,0,0,5,0\n60,0,5,0,6,0\n0,0,0,0,0,0\n");
}

TEST_F(DecodeCommand, StandardInputAndEmptyInput) {
    Result r = Run("--mode 1 --window 1 -", LongStream(nullptr), true);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kLongRows);
    r = Run("%in", {});
    EXPECT_EQ(r.code, 0);
    // Without input there is no start-up row and no silence row either, just the column names.
    EXPECT_EQ(r.out, "x,y,width,speed,aux1,aux2\n") << "no byte, no sample pass";
}

TEST_F(DecodeCommand, KeyLearningRows) {
    const std::uint8_t key[5] = {0x01, 0x23, 0x45, 0x67, 0x7F};
    Bytes s;
    // The four frames differ in their last argument alone. Their results are 0, 0, 1, 1, so the
    // result turns to 1 with the third frame, built with 7.
    for (int n = 5; n <= 8; ++n) Append(s, padframes::KeyFrame(key, kLearningMask, n));
    // This header completes the fourth frame. The silence after it gives one more row, with result
    // 0 but the key still shown.
    s.push_back(0xC6);
    const Result r = Run("--mode 3 %in", s);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "result,key\n"
              "0,0000000000\n"  // start-up: a one-byte frame
              "0,012345677f\n0,012345677f\n1,012345677f\n1,012345677f\n"
              "0,012345677f\n");  // silence: nothing but the header held
}

TEST_F(DecodeCommand, BadUsage) {
    // The number cases cover a missing value, text after digits and a value too large for a 32-bit
    // int. The key cases have five digits, eleven digits and ten characters that are not all hex,
    // where ten hex digits are needed.
    const char* cases[] = {
        "--mode",
        "--mode x %in",
        "--threshold 1e3 %in",
        "--window 99999999999 %in",
        "--key 12345 %in",
        "--key 0123456789a %in",
        "--key 01234567zz %in",
        "--frobnicate %in",
        "",
        "%in %in",
        "/nonexistent/stream.bin",
        "--mode= %in",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        const Result r = Run(args, LongStream(nullptr));
        EXPECT_EQ(r.code, 2);
        // Not even the column names may be printed, so arguments are checked and the input is
        // opened before any output.
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        // The first newline must be the last character, which allows exactly one line. The check
        // for an empty text comes first, since size() - 1 would wrap on it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

TEST_F(DecodeCommand, HelpGoesToStandardOutput) {
    const Result r = Run("--help");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("usage: inkslab decode"), std::string::npos);
}

namespace {

// A sanitizer keeps freed memory in quarantine: the program's peak says
// nothing there, so the memory bound holds for the uninstrumented build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// An endless input is decoded as it comes, in bounded memory; a read error
// after rows still ends with a message and a failure.
TEST_F(DecodeCommand, EndlessInputStreamsAndReadErrorsStillFail) {
    if (!kSanitized) {
        // The peak is taken once 20 MB have gone in through a pipe and
        // decode waits for more: the same point on any machine, however fast.
        const fs::path pipe = m_dir / "endless";
        const std::string probe = "mkfifo '" + pipe.string() + "' && { '" + INKSLAB_DECODE +
                                  "' decode --mode 2 '" + pipe.string() +
                                  "' >/dev/null 2>&1 & pid=$!; exec 3>'" + pipe.string() +
                                  "'; head -c 20000000 /dev/zero >&3; "
                                  "awk '/^VmHWM/ { print $2 }' /proc/$pid/status > '" +
                                  (m_dir / "hwm").string() + "'; exec 3>&-; wait $pid; true; }";
        ASSERT_EQ(std::system(probe.c_str()), 0);
        const std::string hwm = Slurp(m_dir / "hwm");
        ASSERT_FALSE(hwm.empty()) << "decode ended early";
        EXPECT_LT(std::stol(hwm), 20000) << "peak memory in kB once 20 MB were read";
    }

    // A folder opens but does not read.
    const std::string cmd = std::string("'") + INKSLAB_DECODE + "' decode '" + m_dir.string() +
                            "' > '" + (m_dir / "out").string() + "' 2> '" +
                            (m_dir / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(Slurp(m_dir / "err").find("cannot read"), std::string::npos);
}

}  // namespace
