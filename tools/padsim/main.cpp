// padsim: a simulated inkSlab pad. Draws strokes as the pad's frames and
// streams them at the pad's rate to a new pseudo-terminal or to a file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/key_hex.h"
#include "common/whole_file.h"
#include "expectation.h"
#include "frame_encoder.h"
#include "strokes.h"
#include "usb_delivery.h"

namespace {

using namespace padsim;

constexpr int kExitUsage = tools::kExitUsage;
// Set by the signal handler and read by the loops and waits below; volatile sig_atomic_t is the
// type a handler may write. It is not reset, so one signal ends the whole run.
volatile sig_atomic_t g_stop = 0;

// What the command line asked for. A zero in spacing, rate, baud or latencyMs means "not given",
// which works because the options' own ranges start above zero; the default is then chosen where
// the value is used, as it depends on the mode or the frame kind.
struct Options {
    int mode = 1;
    std::string frames;  // empty: the mode's kind
    EFrameKind kind = EFrameKind::LongPlain;
    std::uint8_t key[kKeyLength] = {};
    std::string keyText;      // --key's digits
    std::string keyFileText;  // --key-file's
    std::uint32_t firstFrame = 1;
    std::uint8_t aux = 0;
    // Kept in command-line order. The indices can be checked against the run's length only in
    // main, once the samples are known.
    std::vector<std::pair<std::size_t, EFault>> faults;
    bool signature = false;
    std::string shape;
    std::string csv;
    double spacing = 0;
    std::uint32_t pressure = 100;
    int repeat = 1;
    double rate = 0;
    bool fast = false;
    std::uint32_t baud = 0;
    std::string out;
    std::string symlinkPath;
    std::string waitFile;
    long delayMs = 0;
    long holdMs = 2000;
    std::string emit;
    bool usb = false;
    long latencyMs = 0;
};

// Returns an empty string on success, else the message to show, like the other option callbacks
// here. An empty file counts as unreadable, because fgets then gives null.
std::string TakeKeyFile(const std::string& path, Options* o) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    char text[64] = {};
    const bool ok = f && std::fgets(text, sizeof text, f);
    if (f) std::fclose(f);
    if (!ok) return "cannot read the key from " + path;
    // Cuts at the first blank or line end, so a trailing newline or a note after the digits does
    // no harm.
    text[std::strcspn(text, " \t\r\n")] = '\0';
    if (!tools::ParseKey(text, o->key)) return "the key file must hold 10 hex digits";
    // The digits are kept beside the parsed bytes because --key writes the same o->key;
    // ParseOptions later decides between the two texts.
    o->keyFileText = text;
    return "";
}

// Splits at the first '@': "checksum@10" gives the fault "checksum" and index 10. The test for a
// missing '@' must come first, as the substr calls after it rely on a real position.
std::string TakeFault(const std::string& text, Options* o) {
    const std::size_t at = text.find('@');
    EFault f;
    long n = 0;
    if (at == std::string::npos || !ParseFault(text.substr(0, at), &f) ||
        !tools::ParseWhole(text.substr(at + 1), 0, 100000000, &n))
        return "--fault takes NAME@INDEX, e.g. checksum@10";
    o->faults.push_back({static_cast<std::size_t>(n), f});
    return "";
}

void DeclareFrames(tools::CCommandLine& line, Options* o) {
    line.Group("frames:");
    line.Whole("--mode", &o->mode, 0, 255, "N",
               "protocol mode: 0 scrambled long frames, 1 plain long\n"
               "frames, 2 short frames, 3 key frames (default 1)");
    line.Word("--frames", &o->frames, {"short", "long", "scrambled", "key"}, "KIND",
              "short, long, scrambled or key (overrides the mode's kind)");
    line.Value("--key", "HEX", "the unmasked 5-byte device key, 10 hex digits (mode 0, 3)",
               [o](const std::string& v) {
                   if (!tools::ParseKey(v.c_str(), o->key)) return "--key takes 10 hex digits";
                   o->keyText = v;
                   return "";
               });
    line.Value("--key-file", "FILE", "the same, read from FILE (keeps it off the command line)",
               [o](const std::string& v) { return TakeKeyFile(v, o); });
    line.Whole("--first-frame", &o->firstFrame, 0, kMaxFrameNumber, "N",
               "number of the first long frame (default 1)");
    line.Whole("--aux", &o->aux, 0, 127, "N", "auxiliary byte of long frames, 0..127 (default 0)");
    line.Value("--fault", "F@I",
               "inject fault F into frame I (0-based; repeatable):\n"
               "checksum, skip, resync, missing, invalid, noise",
               [o](const std::string& v) { return TakeFault(v, o); });
}

void DeclareStrokes(tools::CCommandLine& line, Options* o) {
    line.Group("strokes:");
    line.Flag("--signature", &o->signature, "the built-in signature (default)");
    line.Value("--shape", "NAME",
               "line, square, circle or zigzag\n"
               "(drawn strokes lie inside the mode's pad: mode 2's\n"
               "1200 x 600 lines, x -600..600, y -300..300; the\n"
               "others' 4075 x 2415)",
               [o](const std::string& v) {
                   // Drawn only to learn whether the name is known. A bad name is refused here,
                   // which is why main can ignore Shape's result later.
                   std::vector<Stroke> probe;
                   if (!Shape(v, &probe)) return "unknown shape '" + v + "'";
                   o->shape = v;
                   return std::string();
               });
    line.Text("--csv", &o->csv, "FILE",
              "samples 'x,y,pressure' in decoded device units\n"
              "(x, y -2047..2048; pressure 0 = pen lifted)");
    line.Number("--spacing", &o->spacing, 1, 1000, "D",
                "device units between samples (default 20 with long\n"
                "frames, 80 with short ones; on mode 2's smaller pad both\n"
                "shrink with the drawing, which fills the same share of it)");
    line.Whole("--pressure", &o->pressure, 1, 255, "P",
               "peak pressure of drawn strokes (default 100)");
    line.Whole("--repeat", &o->repeat, 1, 100000, "N", "send the strokes N times (default 1)");
}

void DeclarePacing(tools::CCommandLine& line, Options* o) {
    line.Group("pacing:");
    line.Whole("--rate", &o->rate, 1, 100000, "HZ",
               "frames per second (default 400; 100 in mode 2)");
    line.Flag("--fast", &o->fast, "as fast as the line speed allows (10 bits per byte)");
    line.Whole("--baud", &o->baud, 50, 4000000, "B",
               "line speed for --fast (default 115200; 9600 in mode 2)");
    line.Flag("--usb", &o->usb,
              "deliver the bytes as a USB serial adapter does: in\n"
              "packets of up to 62 bytes, when one is full or when the\n"
              "adapter's latency timer runs out, now and then a short one");
    line.Whole("--latency", &o->latencyMs, 1, 255, "MS",
               "the adapter's latency timer, 1..255 (default 16; --usb)");
}

void DeclareOutput(tools::CCommandLine& line, Options* o) {
    line.Group("output:");
    line.Text("--out", &o->out, "FILE",
              "write the byte stream to FILE, unpaced unless --rate\n"
              "or --fast is given");
    line.Text("--symlink", &o->symlinkPath, "PATH",
              "also make PATH a symbolic link to the pty's slave");
    line.Text("--wait-file", &o->waitFile, "PATH",
              "start streaming once PATH exists (pty only) ...");
    line.Whole("--delay", &o->delayMs, 0, 3600000, "MS",
               "... and MS milliseconds later (default 0)");
    line.Whole("--hold", &o->holdMs, 0, 3600000, "MS",
               "keep the pty open MS ms after the stream (default 2000)");
    line.Text("--emit", &o->emit, "FILE",
              "write the samples the driver's decoder should give, as\n"
              "CSV (index,x,y,pressure,frame,aux,fault,status), before\n"
              "smoothing; status is ok or why the frame is dropped");
}

// A --frames word wins over the mode; modes other than 0, 1 and 3 give short frames. Only the kind
// changes: o.mode still sets the pad area and the default rate, so "--mode 1 --frames short" draws
// on the large pad at 400 frames per second.
EFrameKind KindOf(const Options& o) {
    if (o.frames == "short") return EFrameKind::Short;
    if (o.frames == "long") return EFrameKind::LongPlain;
    if (o.frames == "scrambled") return EFrameKind::LongScrambled;
    if (o.frames == "key") return EFrameKind::Key;
    return o.mode == 0   ? EFrameKind::LongScrambled
           : o.mode == 1 ? EFrameKind::LongPlain
           : o.mode == 3 ? EFrameKind::Key
                         : EFrameKind::Short;
}

// Returns -1 when the options are good, else the exit code.
int ParseOptions(int argc, char** argv, Options* o) {
    tools::CCommandLine line("padsim", "padsim [OPTIONS]",
                             "A simulated inkSlab signature pad: draws strokes as the pad's "
                             "frames and\n"
                             "streams them to a new pseudo-terminal (its path is printed on the "
                             "first\n"
                             "line of standard output) or to a file.");
    DeclareFrames(line, o);
    DeclareStrokes(line, o);
    DeclarePacing(line, o);
    DeclareOutput(line, o);
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    // Of --signature, --shape and --csv the last one given draws.
    const std::string drawing = line.LastGiven({"--signature", "--shape", "--csv"});
    // Clearing the losers lets main simply test csv, then shape, then fall back to the signature.
    // "--csv a.csv --shape circle" leaves only the shape, and a final --signature clears both.
    if (drawing != "--shape") o->shape.clear();
    if (drawing != "--csv") o->csv.clear();
    // Of --key and --key-file, the last one given.
    const std::string key =
        line.LastGiven({"--key", "--key-file"}) == "--key" ? o->keyText : o->keyFileText;
    // Parsed again from the winning text, so that o->key agrees with it. Without either option the
    // key stays all zeros.
    if (!key.empty()) tools::ParseKey(key.c_str(), o->key);
    // Worked out after parsing because --mode and --frames may come in either order.
    o->kind = KindOf(*o);
    if (!o->out.empty() && (!o->symlinkPath.empty() || !o->waitFile.empty()))
        return line.Usage("--symlink and --wait-file belong to pty output, not --out");
    if (o->fast && o->rate > 0) return line.Usage("--fast and --rate exclude each other");
    if (o->latencyMs && !o->usb) return line.Usage("--latency belongs to --usb");
    return -1;
}

// SIGTERM, SIGINT and SIGHUP end padsim whatever it waits for: the handler
// writes to a pipe that every wait (pacing, the wait file, the hold, a write
// to a full pty) polls beside what it waits for.
int g_wakeRead = -1;
// Set before the handler is installed, since the handler writes to it without a check.
int g_wakeWrite = -1;

// Does no more than a handler may: it sets a flag and calls write. errno is put back because the
// interrupted code may be about to read it after a failed call of its own.
void OnSignal(int) {
    g_stop = 1;
    const int saved = errno;
    const char b = 1;
    // The result does not matter: if the pipe is full, it is readable already. The byte is not
    // read back, so once a signal has come, later polls on the pipe return at once too.
    [[maybe_unused]] ssize_t n = ::write(g_wakeWrite, &b, 1);
    errno = saved;
}

bool InstallSignals(std::string* error) {
    int p[2];
    if (pipe(p) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    for (int fd : p) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        // Non-blocking, so that a burst of signals cannot hang the handler on a full pipe.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    // The order counts: the pipe ends must be in place before the first sigaction below, or an
    // early signal would set the flag without waking a poll.
    g_wakeRead = p[0];
    g_wakeWrite = p[1];
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a blocked call returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // A write to a pipe whose reader has gone then fails with EPIPE instead of killing the
    // process, so the cleanup still runs.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

// Waits up to ms for fd to be ready for events (fd -1: only the time);
// false once a stop signal has come.
bool WaitFor(int fd, short events, double ms) {
    // A signal that arrives between this test and the poll is not lost, because its byte in the
    // pipe makes the poll return at once.
    if (g_stop) return false;
    pollfd fds[2] = {{g_wakeRead, POLLIN, 0}, {fd, events, 0}};
    // Rounded up, since a wait of 0.3 ms cut to 0 would turn the callers' loops into busy ones. A
    // negative ms waits without limit.
    const int timeout = ms < 0 ? -1 : static_cast<int>(std::ceil(ms));
    while (poll(fds, fd >= 0 ? 2 : 1, timeout) < 0 && errno == EINTR && !g_stop) {
    }
    // True does not mean that fd is ready: a timeout gives true as well. WriteAll therefore just
    // tries its write again.
    return !g_stop;
}

// Zero and negative times return at once; passed on, a negative one would wait forever. The sleep
// may end early on a stop signal, so callers look at g_stop afterwards.
void SleepMs(double ms) {
    if (ms > 0) WaitFor(-1, 0, ms);
}

// The monotonic clock does not jump when the system time is set. Its origin is arbitrary, so only
// differences between two readings mean anything.
double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The pty's master is non-blocking: a full line waits in poll, where a stop
// signal ends the wait. False with errno set (EINTR: stopped).
bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    // A write may take just part of the bytes, so the loop goes on from where it stopped. On
    // failure, some of the bytes may already have gone out.
    while (n > 0) {
        if (g_stop) {
            errno = EINTR;
            return false;
        }
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Waits without limit for the reader to make room. A stop signal ends the wait,
                // and the test at the top of the loop then ends the write.
                WaitFor(fd, POLLOUT, -1);
                continue;
            }
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The --symlink to the pty's slave, removed on every way out of main.
class CPtyLink {
public:
    // m_path is set only after symlink succeeded, so a path that Make refused is not removed here.
    ~CPtyLink() {
        if (!m_path.empty()) unlink(m_path.c_str());
    }
    bool Make(const std::string& path, const std::string& target) {
        struct stat st {};
        // Replace only an old link, never a file someone else put there.
        if (lstat(path.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "padsim: %s exists and is not a symbolic link\n",
                             path.c_str());
                return false;
            }
            unlink(path.c_str());
        }
        if (symlink(target.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "padsim: cannot make %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return false;
        }
        m_path = path;
        return true;
    }

private:
    std::string m_path;
};

// Returns the master's descriptor, or -1 after printing the reason. The slave's path and
// descriptor come back through the pointers; a slave that cannot be opened is not an error here,
// and *slaveFd is then negative.
int OpenPty(const Options& o, CPtyLink* link, std::string* slavePath, int* slaveFd) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave cannot be opened before grantpt and unlockpt have succeeded on the master.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "padsim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return -1;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    // WriteAll depends on this flag: with a blocking master, a full line would hold the process
    // inside write instead of in poll.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    *slavePath = ptsname(master);
    // Hold the slave open, raw, so that the line keeps its settings and the
    // stream survives the reader closing and reopening the port.
    *slaveFd = ::open(slavePath->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (*slaveFd >= 0) {
        termios tio{};
        if (tcgetattr(*slaveFd, &tio) == 0) {
            // Without raw mode the terminal layer would echo bytes back, translate line ends and
            // act on control characters, which would spoil a binary stream.
            cfmakeraw(&tio);
            tcsetattr(*slaveFd, TCSANOW, &tio);
        }
    }
    if (!o.symlinkPath.empty() && !link->Make(o.symlinkPath, *slavePath)) {
        ::close(master);
        return -1;
    }
    return master;
}

// The frames of the whole run, made one at a time: --repeat N costs no more
// memory than one round.
class CFrameSource {
public:
    // Keeps references to samples and faults, so both must outlive the source. Two sources built
    // from the same arguments give the same frames, noise included, which is what lets WriteEmit
    // foretell the stream that main sends later.
    CFrameSource(const Options& o, const std::vector<Sample>& samples,
                 const std::map<std::size_t, EFault>& faults)
        : m_samples(samples), m_faults(faults), m_encoder(o.kind, o.key), m_expect(o.kind) {
        m_encoder.SetFrameNumber(o.firstFrame);
        m_encoder.SetAux(o.aux);
        m_total = samples.size() * static_cast<std::size_t>(o.repeat);
    }
    std::size_t Total() const { return m_total; }
    std::size_t Index() const { return m_index; }
    bool Done() const { return m_index >= m_total; }

    // The next frame and what the decoder should make of it.
    bool Next(EncodedFrame* frame, Expected* expected, std::string* error) {
        // The index runs through all rounds: with 500 samples and --repeat 3 the total is 1500,
        // and index 1200 sends sample 200. With no samples the total is 0 and Done is true from
        // the start, so callers that ask Done first do not divide by zero here.
        const Sample& s = m_samples[m_index % m_samples.size()];
        const auto f = m_faults.find(m_index);
        // Faults are looked up by the running index, so a fault hits one frame and not the same
        // sample in other rounds. A failure leaves the index where it was.
        if (!m_encoder.Encode(s, f == m_faults.end() ? EFault::None : f->second, frame, error))
            return false;
        // The expectation depends on the frames before it, so a caller should pass expected for
        // the whole run or not at all.
        if (expected) *expected = m_expect.Next(s, *frame);
        ++m_index;
        return true;
    }

private:
    const std::vector<Sample>& m_samples;
    const std::map<std::size_t, EFault>& m_faults;
    CFrameEncoder m_encoder;
    CDecodeExpectation m_expect;
    std::size_t m_total = 0;
    std::size_t m_index = 0;
};

// Every frame that could not be sent stops padsim before a single byte goes
// out. Rounds repeat the same samples, so one round and each fault's frame
// say it all.
bool CheckSendable(const Options& o, const std::vector<Sample>& samples,
                   const std::map<std::size_t, EFault>& faults) {
    // The probe is not given the first frame number, since a number cannot make a frame
    // unsendable. The auxiliary byte is left out too, because its option already keeps it within
    // 0..127.
    CFrameEncoder probe(o.kind, o.key);
    EncodedFrame frame;
    std::string error;
    auto check = [&](std::size_t i, EFault fault) {
        const Sample& s = samples[i % samples.size()];
        if (probe.Encode(s, fault, &frame, &error)) return true;
        std::fprintf(stderr, "padsim: sample %zu (%d,%d,%u): %s\n", i, s.x, s.y, s.pressure,
                     error.c_str());
        return false;
    };
    // The first index not yet checked. With 100 samples and faults at 40 and 250, the loop checks
    // 0..39 plain, 40 with its fault, 41..99 plain, then 250, which is sample 50, with its fault.
    // This relies on the map giving its indices in rising order.
    std::size_t next = 0;
    for (const auto& [index, fault] : faults) {
        for (; next < std::min(index, samples.size()); ++next)
            if (!check(next, EFault::None)) return false;
        if (!check(index, fault)) return false;
        next = std::max(next, index + 1);
    }
    for (; next < samples.size(); ++next)
        if (!check(next, EFault::None)) return false;
    return true;
}

// Runs the whole stream through a source of its own and returns an exit code. Nothing is sent
// here, and main's source starts again at frame 0.
int WriteEmit(const Options& o, const std::vector<Sample>& samples,
              const std::map<std::size_t, EFault>& faults) {
    CWholeFile file;
    if (!file.Open(o.emit)) {
        std::fprintf(stderr, "padsim: %s\n", file.Error().c_str());
        return 1;
    }
    WriteExpectedHeader(file.Stream());
    CFrameSource source(o, samples, faults);
    EncodedFrame frame;
    Expected expected;
    std::string error;
    while (!source.Done() && !g_stop && file.Check()) {
        // Read before Next, which moves the index on.
        const std::size_t i = source.Index();
        if (!source.Next(&frame, &expected, &error)) {
            std::fprintf(stderr, "padsim: frame %zu: %s\n", i, error.c_str());
            return 1;
        }
        WriteExpected(file.Stream(), i, expected, frame.fault);
    }
    // Tested before Commit, so that a run cut short does not pass for a full list.
    if (g_stop) {
        std::fprintf(stderr, "padsim: stopped: %s not written\n", o.emit.c_str());
        return 1;
    }
    if (!file.Commit()) {
        std::fprintf(stderr, "padsim: %s\n", file.Error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int rc = ParseOptions(argc, argv, &o);
    if (rc >= 0) return rc;
    std::string error;
    // Done before a file or the pty is made, so that a signal from here on leads to a normal
    // return from main, where the destructors remove the link.
    if (!InstallSignals(&error)) {
        std::fprintf(stderr, "padsim: %s\n", error.c_str());
        return 1;
    }

    // The samples of one round.
    std::vector<Sample> samples;
    // ParseOptions has left at most one of csv and shape filled, so the order of these tests does
    // not decide between them.
    if (!o.csv.empty()) {
        if (!ReadSampleCsv(o.csv, &samples, &error)) {
            std::fprintf(stderr, "padsim: %s: %s\n", o.csv.c_str(), error.c_str());
            return kExitUsage;
        }
        if (samples.empty()) {
            std::fprintf(stderr, "padsim: %s: no samples to send\n", o.csv.c_str());
            return kExitUsage;
        }
    } else {
        std::vector<Stroke> strokes;
        if (o.shape.empty())
            strokes = BuiltinSignature();
        else
            Shape(o.shape, &strokes);
        // Inside the mode's own pad, as a capture on that pad would be.
        const PadArea area = PadAreaOfMode(o.mode);
        FitToPad(&strokes, area);
        PenMotion motion;
        // A given --spacing is used as it stands; only the default is scaled with the drawing.
        motion.spacing = o.spacing > 0
                             ? o.spacing
                             : (o.kind == EFrameKind::Short ? 80 : 20) * DrawingScale(area);
        motion.pressure = o.pressure;
        // Caught here so that the message speaks of the pressure asked for, and not of the first
        // sample that happens to reach it.
        if (o.kind == EFrameKind::Short && motion.pressure > 127) {
            std::fprintf(stderr, "padsim: pressure %u does not fit short frames (1..127)\n",
                         motion.pressure);
            return kExitUsage;
        }
        samples = SampleStrokes(strokes, motion);
    }
    const std::size_t total = samples.size() * static_cast<std::size_t>(o.repeat);
    std::map<std::size_t, EFault> faults;  // a later --fault for the same frame wins
    for (const auto& f : o.faults) {
        // With 500 frames the last valid index is 499. The total counts the repeated rounds, so a
        // fault may be placed in a later round.
        if (f.first >= total) {
            std::fprintf(stderr, "padsim: --fault index %zu is past the last frame (%zu)\n",
                         f.first, total ? total - 1 : 0);
            return kExitUsage;
        }
        faults[f.first] = f.second;
    }
    // The empty case must be skipped, as the check takes the index modulo the number of samples.
    if (!samples.empty() && !CheckSendable(o, samples, faults)) return kExitUsage;
    // Comes before the pty is opened, so the list is complete by the time a reader learns the
    // path.
    if (!o.emit.empty()) {
        if (int r = WriteEmit(o, samples, faults); r != 0) return r;
    }

    // Pacing: the pad's rate, or the line's byte time.
    const bool isShort = o.kind == EFrameKind::Short;
    // Stays 0 for a file without --rate or --fast; the due times are then all equal to the start
    // and send does not wait for them.
    double frameMs = 0;
    bool paced = o.out.empty() || o.rate > 0 || o.fast;
    if (o.fast) {
        const std::uint32_t baud = o.baud ? o.baud : (isShort ? 9600 : 115200);
        // Ten bits per byte: a 10-byte frame at 115200 baud takes about 0.87 ms, a 6-byte frame at
        // 9600 baud 6.25 ms.
        frameMs = static_cast<double>(CFrameEncoder::FrameLength(o.kind)) * 10.0 * 1000.0 / baud;
    } else if (paced) {
        frameMs = 1000.0 / (o.rate > 0 ? o.rate : (o.mode == 2 ? 100.0 : 400.0));
    }

    CWholeFile outFile;
    CPtyLink link;
    int fd = -1;
    int slaveFd = -1;
    std::string slavePath;
    if (!o.out.empty()) {
        if (!outFile.Open(o.out)) {
            std::fprintf(stderr, "padsim: %s\n", outFile.Error().c_str());
            return 1;
        }
    } else {
        fd = OpenPty(o, &link, &slavePath, &slaveFd);
        if (fd < 0) return 1;
        std::printf("%s\n", slavePath.c_str());
        // Flushed now because standard output to a pipe is buffered, and a program waiting for the
        // path would otherwise not see it until the buffer fills or padsim ends.
        std::fflush(stdout);
        if (!o.waitFile.empty()) {
            while (!g_stop && access(o.waitFile.c_str(), F_OK) != 0) SleepMs(5);
        }
        SleepMs(static_cast<double>(o.delayMs));
    }

    // rc still holds the -1 of ParseOptions, which must not become the exit code.
    rc = 0;
    CFrameSource source(o, samples, faults);
    EncodedFrame frame;
    UsbAdapter adapter;
    if (o.latencyMs) adapter.latencyMs = static_cast<double>(o.latencyMs);
    CUsbDelivery usb(adapter);
    std::vector<UsbChunk> chunks;
    // What goes out at its time: a frame, or with --usb the adapter's packets.
    auto send = [&](double due, const std::uint8_t* bytes, std::size_t size) {
        // Due times are points on the NowMs clock, not gaps. A frame that is late goes out without
        // a wait, so a stall by the reader is caught up and the rate does not drift.
        if (paced) {
            const double wait = due - NowMs();
            if (wait > 0) SleepMs(wait);
            if (g_stop) return false;
        }
        const bool written = fd >= 0 ? WriteAll(fd, bytes, size) : outFile.Write(bytes, size);
        // A write ended by a stop signal is not reported as a failure, and rc stays 0. For a pty
        // run that is a normal end; for a file the branch at the end of main sets the error.
        if (!written && !g_stop) {
            if (fd >= 0)
                std::fprintf(stderr, "padsim: write failed: %s\n", std::strerror(errno));
            else
                std::fprintf(stderr, "padsim: %s\n", outFile.Error().c_str());
            rc = 1;
        }
        return written;
    };
    // The list is cleared only once its chunks are sent. After a failure it keeps them, but the
    // main loop then ends, so they are not sent twice.
    auto sendChunks = [&]() {
        for (const UsbChunk& c : chunks)
            if (!send(c.atMs, c.bytes.data(), c.bytes.size())) return false;
        chunks.clear();
        return true;
    };
    // Taken after the wait file and the delay, so that frame 0 is due at once and the time spent
    // waiting is not made up with a burst.
    const double start = NowMs();
    bool going = true;
    while (going && !source.Done() && !g_stop) {
        // Computed from the index and not by adding up steps, so rounding does not pile up: at 2.5
        // ms per frame, frame 400 is due 1000 ms after the start. It has to precede Next, which
        // moves the index.
        const double due = start + frameMs * static_cast<double>(source.Index());
        if (!source.Next(&frame, nullptr, &error)) {
            std::fprintf(stderr, "padsim: frame %zu: %s\n", source.Index(), error.c_str());
            rc = 1;
            break;
        }
        if (o.usb) {
            // The frame is handed over with its due time, not the present time. One frame may
            // yield no chunk yet, or several, and sendChunks copes with an empty list.
            usb.Arrive(due, frame.bytes.data(), frame.bytes.size(), &chunks);
            going = sendChunks();
        } else {
            going = send(due, frame.bytes.data(), frame.bytes.size());
        }
    }
    // The rest still held by the adapter goes out only after a complete stream; after a failure or
    // a stop it is dropped.
    if (o.usb && going && rc == 0 && !g_stop) {
        usb.End(&chunks);
        sendChunks();
    }
    if (o.out.empty()) {
        // Gives the reader time to fetch what is still in the line, since closing the master hangs
        // up the slave. A stop signal skips the hold.
        const double until = NowMs() + static_cast<double>(o.holdMs);
        while (!g_stop && NowMs() < until) SleepMs(until - NowMs());
        if (slaveFd >= 0) ::close(slaveFd);
        ::close(fd);
    } else if (rc == 0 && g_stop) {
        // A stream cut short is no recording of the run: the old file stays.
        std::fprintf(stderr, "padsim: stopped: %s not written\n", o.out.c_str());
        // A stopped file run fails, while a stopped pty run can still return 0.
        rc = 1;
    } else if (rc == 0 && !outFile.Commit()) {
        std::fprintf(stderr, "padsim: %s\n", outFile.Error().c_str());
        rc = 1;
    }
    return rc;
}
