// inkslab decode: runs a recorded byte stream of the pad through the driver's
// decoders, driven as the acquisition worker drives them, and prints the
// samples as CSV.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "common/key_hex.h"
#include "config/setting_defaults.h"
#include "core/key_masks.h"
#include "core/line.h"
#include "core/protocol_modes.h"
#include "decoding/frame_decoder.h"
#include "decoding/long_frame_decoder.h"
#include "decoding/sampling_step.h"
#include "inkslab/named_levels.h"

namespace {

constexpr const char kName[] = "inkslab decode";

constexpr const char kDescription[] =
    "Decodes a recorded byte stream of the pad as the driver does and prints\n"
    "one CSV row per sample (x,y,width,speed,aux1,aux2), pen-up samples\n"
    "included; in mode 3 one row per key-learning step (result,key).";

struct Options {
    std::int32_t mode = 0;
    std::int32_t threshold = 5;
    std::int32_t window = 4;
    BYTE key[kKeyLength] = {};
    std::vector<std::string> inputs;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kName, message.c_str());
    return kExitUsage;
}

// A 32-bit integer, or for the two limited settings (levels not null) one
// of their level names.
tools::CCommandLine::Take Setting(const char* option, const LevelSet* levels,
                                  std::int32_t* target) {
    return [option, levels, target](const std::string& value) {
        const NamedLevel* level = levels ? FindLevelByName(*levels, value) : nullptr;
        long n = 0;
        if (level)
            *target = level->value;
        else if (tools::ParseWhole(value, INT32_MIN, INT32_MAX, &n))
            *target = static_cast<std::int32_t>(n);
        else
            return std::string(option) + ": '" + value + "' is not a 32-bit integer" +
                   (levels ? " or a level (" + LevelList(*levels) + ")" : "");
        return std::string();
    };
}

void Declare(tools::CCommandLine& line, Options* o) {
    line.Value("--mode", "N",
               "protocol mode: 0 long scrambled, 1 long plain, 2 short,\n"
               "3 key learning; any other value: short (default 0)",
               Setting("--mode", nullptr, &o->mode));
    line.Value("--threshold", "N", "pressure threshold, or its level name (default 5)",
               Setting("--threshold", LevelSetOf("lPresureTreshold"), &o->threshold));
    line.Value("--window", "N", "averaging length, or its level name (default 4)",
               Setting("--window", LevelSetOf("SumLen"), &o->window));
    line.Value("--key", "HEX",
               "device key as the decoder holds it, unmasked: 10 hex\n"
               "digits (default 0000000000)",
               [o](const std::string& value) {
                   if (tools::ParseKey(value.c_str(), o->key)) return std::string();
                   return "--key: '" + value + "' is not 10 hex digits";
               });
    line.Words("FILE", &o->inputs, "the recorded stream; - reads standard input");
    line.Footer(
        "Rows are printed as the stream is read; an input that cannot be read to its\n"
        "end stops with a message after the rows so far.\n"
        "\n"
        "exit codes: 0 decoded, 1 the output could not be written, 2 bad usage or\n"
        "unreadable input");
}

// Returns -1 when the options are good, else the exit code.
int ParseOptions(int argc, const char* const* argv, Options* o) {
    tools::CCommandLine line(
        kName, "inkslab decode [--mode N] [--threshold N] [--window N] [--key HEX] FILE|-",
        kDescription, 17);
    Declare(line, o);
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    if (o->inputs.empty()) return line.Usage("no input given (a file, or - for standard input)");
    if (o->inputs.size() > 1)
        return line.Usage("more than one input given ('" + o->inputs[1] + "')");
    return -1;
}

// Prints what each pass of the worker's sampling step gives: a key-learning
// step in mode 3, else the sample, pen-up samples included.
class CPassPrinter {
public:
    CPassPrinter(const Options& o, std::FILE* out)
        : m_long(o.key), m_learning(ProtocolModeOf(o.mode).learnsKey), m_out(out) {
        // The worker's decoder selection at port open, then the filter reset.
        m_step.SelectMode(o.mode, o.threshold, m_short, m_long);
        m_step.ResetFilter(o.window);
        std::fputs(m_learning ? "result,key\n" : "x,y,width,speed,aux1,aux2\n", m_out);
    }

    void OnByte(BYTE b) { Print(m_step.OnByte(b)); }
    void OnSilence() { Print(m_step.OnSilence()); }

private:
    void Print(const SamplingOutcome& pass) {
        if (!pass.passed) return;
        if (m_learning) {
            std::fprintf(m_out, "%d,%s\n", static_cast<int>(pass.learned),
                         tools::KeyHex(m_long.Key()).c_str());
            return;
        }
        const CLine& line = *pass.sample;
        std::fprintf(m_out, "%d,%d,%u,%u,%d,%d\n", static_cast<int>(line.m_x),
                     static_cast<int>(line.m_y), static_cast<unsigned>(line.m_width),
                     static_cast<unsigned>(line.m_speed), static_cast<int>(line.m_aux1),
                     static_cast<int>(line.m_aux2));
    }

    CFrameDecoder m_short;
    CLongFrameDecoder m_long;
    CSamplingStep m_step;
    bool m_learning;
    std::FILE* m_out;
};

int RunDecode(int argc, const char* const* argv) {
    Options o;
    const int parsed = ParseOptions(argc, argv, &o);
    if (parsed >= 0) return parsed;

    // Streamed: rows go out as the bytes come in, so that an endless input
    // (a device, a pipe) costs no more memory than a short one.
    const std::string& input = o.inputs.front();
    const bool fromStdin = input == "-";
    std::FILE* in = fromStdin ? stdin : std::fopen(input.c_str(), "rb");
    if (!in) return Fail("cannot open '" + input + "': " + std::strerror(errno));
    auto outputFailed = [] {
        std::fprintf(stderr, "%s: cannot write the output\n", kName);
        return 1;
    };
    CPassPrinter printer(o, stdout);
    // Byte by byte from the stream's buffer: a pipe's bytes are decoded as
    // they arrive, not once a block of them has.
    std::size_t count = 0;
    for (int c; (c = std::getc(in)) != EOF;) {
        printer.OnByte(static_cast<BYTE>(c));
        if (++count % 4096 == 0 && std::ferror(stdout)) {
            if (!fromStdin) std::fclose(in);
            return outputFailed();
        }
    }
    const int readErrno = errno;
    const bool readError = std::ferror(in) != 0;
    if (!fromStdin) std::fclose(in);
    if (readError) {
        std::fflush(stdout);  // the rows so far, then why it stopped
        return Fail("cannot read '" + input + "': " + std::strerror(readErrno));
    }
    // The line falls silent after the stream: after data, one more pass.
    printer.OnSilence();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return outputFailed();
    return 0;
}

const InkslabCommandRegistration s_decode(
    {"decode", "decode a recorded byte stream of the pad into samples (CSV)", &RunDecode});

}  // namespace
