// padsim: a simulated inkSlab pad. Draws strokes as the pad's frames and
// streams them at the pad's rate to a new pseudo-terminal or to a file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expectation.h"
#include "frame_encoder.h"
#include "common/key_hex.h"
#include "strokes.h"

namespace {

using namespace padsim;

constexpr int kExitUsage = 2;
volatile sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

const char kHelp[] =
    "usage: padsim [OPTIONS]\n"
    "\n"
    "A simulated inkSlab signature pad: draws strokes as the pad's frames and\n"
    "streams them to a new pseudo-terminal (its path is printed on the first\n"
    "line of standard output) or to a file.\n"
    "\n"
    "frames:\n"
    "  --mode N          protocol mode: 0 scrambled long frames, 1 plain long\n"
    "                    frames, 2 short frames, 3 key frames (default 1)\n"
    "  --frames KIND     short, long, scrambled or key (overrides the mode's kind)\n"
    "  --key HEX         the unmasked 5-byte device key, 10 hex digits (mode 0, 3)\n"
    "  --key-file FILE   the same, read from FILE (keeps it off the command line)\n"
    "  --first-frame N   number of the first long frame (default 1)\n"
    "  --aux N           auxiliary byte of long frames, 0..127 (default 0)\n"
    "  --fault F@I       inject fault F into frame I (0-based; repeatable):\n"
    "                    checksum, skip, resync, missing, invalid, noise\n"
    "strokes:\n"
    "  --signature       the built-in signature (default)\n"
    "  --shape NAME      line, square, circle or zigzag\n"
    "  --csv FILE        samples 'x,y,pressure' in decoded device units\n"
    "                    (x, y -2047..2048; pressure 0 = pen lifted)\n"
    "  --spacing D       device units between samples (default 20; 80 in mode 2)\n"
    "  --pressure P      peak pressure of drawn strokes (default 100)\n"
    "  --repeat N        send the strokes N times (default 1)\n"
    "pacing:\n"
    "  --rate HZ         frames per second (default 400; 100 in mode 2)\n"
    "  --fast            as fast as the line speed allows (10 bits per byte)\n"
    "  --baud B          line speed for --fast (default 115200; 9600 in mode 2)\n"
    "output:\n"
    "  --out FILE        write the byte stream to FILE, unpaced unless --rate\n"
    "                    or --fast is given\n"
    "  --symlink PATH    also make PATH a symbolic link to the pty's slave\n"
    "  --wait-file PATH  start streaming once PATH exists (pty only) ...\n"
    "  --delay MS        ... and MS milliseconds later (default 0)\n"
    "  --hold MS         keep the pty open MS ms after the stream (default 2000)\n"
    "  --emit FILE       write the samples the driver's decoder should give, as\n"
    "                    CSV (index,x,y,pressure,frame,aux,fault,status), before\n"
    "                    smoothing; status is ok or why the frame is dropped\n"
    "  --help            this text\n";

struct Options {
    int mode = 1;
    bool kindGiven = false;
    EFrameKind kind = EFrameKind::LongPlain;
    std::uint8_t key[kKeyLength] = {};
    std::uint32_t firstFrame = 1;
    std::uint8_t aux = 0;
    std::vector<std::pair<std::size_t, EFault>> faults;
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
};

int Usage(const std::string& message) {
    std::fprintf(stderr, "padsim: %s (see padsim --help)\n", message.c_str());
    return kExitUsage;
}

bool ParseLong(const char* s, long lo, long hi, long* v) {
    char* end = nullptr;
    errno = 0;
    long r = std::strtol(s, &end, 10);
    if (errno || end == s || *end || r < lo || r > hi) return false;
    *v = r;
    return true;
}

// Returns -1 when the options are good, else the exit code.
int ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char** v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long n = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--signature") {
            o->shape.clear();
            o->csv.clear();
        } else if (a == "--fast") {
            o->fast = true;
        } else if (a == "--mode" || a == "--frames" || a == "--key" || a == "--key-file" || a == "--first-frame" ||
                   a == "--aux" || a == "--fault" || a == "--shape" || a == "--csv" ||
                   a == "--spacing" || a == "--pressure" || a == "--repeat" || a == "--rate" ||
                   a == "--baud" || a == "--out" || a == "--symlink" || a == "--wait-file" ||
                   a == "--delay" || a == "--hold" || a == "--emit") {
            if (!value(&v)) return Usage(a + " needs a value");
            if (a == "--mode") {
                if (!ParseLong(v, 0, 255, &n)) return Usage("--mode takes 0..255");
                o->mode = static_cast<int>(n);
            } else if (a == "--frames") {
                std::string k = v;
                o->kindGiven = true;
                if (k == "short") o->kind = EFrameKind::Short;
                else if (k == "long") o->kind = EFrameKind::LongPlain;
                else if (k == "scrambled") o->kind = EFrameKind::LongScrambled;
                else if (k == "key") o->kind = EFrameKind::Key;
                else return Usage("unknown frame kind '" + k + "'");
            } else if (a == "--key") {
                if (!tools::ParseKey(v, o->key)) return Usage("--key takes 10 hex digits");
            } else if (a == "--key-file") {
                std::FILE* f = std::fopen(v, "r");
                char text[64] = {};
                bool ok = f && std::fgets(text, sizeof text, f);
                if (f) std::fclose(f);
                if (!ok) return Usage(std::string("cannot read the key from ") + v);
                text[std::strcspn(text, " \t\r\n")] = '\0';
                if (!tools::ParseKey(text, o->key)) return Usage("the key file must hold 10 hex digits");
            } else if (a == "--first-frame") {
                if (!ParseLong(v, 0, kMaxFrameNumber, &n)) return Usage("--first-frame takes 0..16383");
                o->firstFrame = static_cast<std::uint32_t>(n);
            } else if (a == "--aux") {
                if (!ParseLong(v, 0, 127, &n)) return Usage("--aux takes 0..127");
                o->aux = static_cast<std::uint8_t>(n);
            } else if (a == "--fault") {
                std::string s = v;
                std::size_t at = s.find('@');
                EFault f;
                if (at == std::string::npos || !ParseFault(s.substr(0, at), &f) ||
                    !ParseLong(s.c_str() + at + 1, 0, 100000000, &n))
                    return Usage("--fault takes NAME@INDEX, e.g. checksum@10");
                o->faults.push_back({static_cast<std::size_t>(n), f});
            } else if (a == "--shape") {
                std::vector<Stroke> probe;
                if (!Shape(v, &probe)) return Usage(std::string("unknown shape '") + v + "'");
                o->shape = v;
                o->csv.clear();
            } else if (a == "--csv") {
                o->csv = v;
                o->shape.clear();
            } else if (a == "--spacing") {
                char* end = nullptr;
                o->spacing = std::strtod(v, &end);
                if (end == v || *end || !(o->spacing >= 1 && o->spacing <= 1000))
                    return Usage("--spacing takes 1..1000");
            } else if (a == "--pressure") {
                if (!ParseLong(v, 1, 255, &n)) return Usage("--pressure takes 1..255");
                o->pressure = static_cast<std::uint32_t>(n);
            } else if (a == "--repeat") {
                if (!ParseLong(v, 1, 100000, &n)) return Usage("--repeat takes 1..100000");
                o->repeat = static_cast<int>(n);
            } else if (a == "--rate") {
                if (!ParseLong(v, 1, 100000, &n)) return Usage("--rate takes 1..100000");
                o->rate = static_cast<double>(n);
            } else if (a == "--baud") {
                if (!ParseLong(v, 50, 4000000, &n)) return Usage("--baud takes 50..4000000");
                o->baud = static_cast<std::uint32_t>(n);
            } else if (a == "--out") {
                o->out = v;
            } else if (a == "--symlink") {
                o->symlinkPath = v;
            } else if (a == "--wait-file") {
                o->waitFile = v;
            } else if (a == "--delay") {
                if (!ParseLong(v, 0, 3600000, &n)) return Usage("--delay takes 0..3600000 ms");
                o->delayMs = n;
            } else if (a == "--hold") {
                if (!ParseLong(v, 0, 3600000, &n)) return Usage("--hold takes 0..3600000 ms");
                o->holdMs = n;
            } else if (a == "--emit") {
                o->emit = v;
            }
        } else {
            return Usage("unknown option '" + a + "'");
        }
    }
    if (!o->kindGiven) {
        o->kind = o->mode == 0   ? EFrameKind::LongScrambled
                  : o->mode == 1 ? EFrameKind::LongPlain
                  : o->mode == 3 ? EFrameKind::Key
                                 : EFrameKind::Short;
    }
    if (!o->out.empty() && (!o->symlinkPath.empty() || !o->waitFile.empty()))
        return Usage("--symlink and --wait-file belong to pty output, not --out");
    if (o->fast && o->rate > 0) return Usage("--fast and --rate exclude each other");
    return -1;
}

void SleepMs(double ms) {
    if (ms <= 0) return;
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR && !g_stop) {
    }
}

double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                SleepMs(1);
                continue;
            }
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

int OpenPty(const Options& o, std::string* slavePath, int* slaveFd) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "padsim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return -1;
    }
    *slavePath = ptsname(master);
    // Hold the slave open, raw, so that the line keeps its settings and the
    // stream survives the reader closing and reopening the port.
    *slaveFd = ::open(slavePath->c_str(), O_RDWR | O_NOCTTY);
    if (*slaveFd >= 0) {
        termios tio{};
        if (tcgetattr(*slaveFd, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(*slaveFd, TCSANOW, &tio);
        }
    }
    if (!o.symlinkPath.empty()) {
        struct stat st{};
        // Replace only an old link, never a file someone else put there.
        if (lstat(o.symlinkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "padsim: %s exists and is not a symbolic link\n",
                             o.symlinkPath.c_str());
                return -1;
            }
            unlink(o.symlinkPath.c_str());
        }
        if (symlink(slavePath->c_str(), o.symlinkPath.c_str()) != 0) {
            std::fprintf(stderr, "padsim: cannot make %s: %s\n", o.symlinkPath.c_str(),
                         std::strerror(errno));
            return -1;
        }
    }
    return master;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int rc = ParseOptions(argc, argv, &o);
    if (rc >= 0) return rc;

    // The samples.
    std::vector<Sample> samples;
    std::string error;
    if (!o.csv.empty()) {
        if (!ReadSampleCsv(o.csv, &samples, &error)) {
            std::fprintf(stderr, "padsim: %s: %s\n", o.csv.c_str(), error.c_str());
            return kExitUsage;
        }
    } else {
        std::vector<Stroke> strokes;
        if (o.shape.empty()) strokes = BuiltinSignature();
        else Shape(o.shape, &strokes);
        PenMotion motion;
        motion.spacing = o.spacing > 0 ? o.spacing : (o.kind == EFrameKind::Short ? 80 : 20);
        motion.pressure = o.pressure;
        if (o.kind == EFrameKind::Short && motion.pressure > 127) {
            std::fprintf(stderr, "padsim: pressure %u does not fit short frames (1..127)\n",
                         motion.pressure);
            return kExitUsage;
        }
        samples = SampleStrokes(strokes, motion);
    }
    std::vector<Sample> all;
    for (int r = 0; r < o.repeat; ++r) all.insert(all.end(), samples.begin(), samples.end());

    // Encode everything first: a sample that cannot be sent stops padsim
    // before a single byte goes out.
    CFrameEncoder encoder(o.kind, o.key);
    encoder.SetFrameNumber(o.firstFrame);
    encoder.SetAux(o.aux);
    CDecodeExpectation expect(o.kind);
    std::vector<EncodedFrame> frames(all.size());
    std::vector<Expected> expected(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EFault fault = EFault::None;
        for (const auto& f : o.faults)
            if (f.first == i) fault = f.second;
        if (!encoder.Encode(all[i], fault, &frames[i], &error)) {
            std::fprintf(stderr, "padsim: sample %zu (%d,%d,%u): %s\n", i, all[i].x, all[i].y,
                         all[i].pressure, error.c_str());
            return kExitUsage;
        }
        expected[i] = expect.Next(all[i], frames[i]);
    }
    for (const auto& f : o.faults) {
        if (f.first >= all.size()) {
            std::fprintf(stderr, "padsim: --fault index %zu is past the last frame (%zu)\n",
                         f.first, all.size() ? all.size() - 1 : 0);
            return kExitUsage;
        }
    }
    if (!o.emit.empty()) {
        std::FILE* e = std::fopen(o.emit.c_str(), "w");
        if (!e) {
            std::fprintf(stderr, "padsim: cannot write %s: %s\n", o.emit.c_str(), std::strerror(errno));
            return 1;
        }
        WriteExpectedHeader(e);
        for (std::size_t i = 0; i < all.size(); ++i) WriteExpected(e, i, expected[i], frames[i].fault);
        std::fclose(e);
    }

    // Pacing: the pad's rate, or the line's byte time.
    const bool isShort = o.kind == EFrameKind::Short;
    double frameMs = 0;
    bool paced = o.out.empty() || o.rate > 0 || o.fast;
    if (o.fast) {
        const std::uint32_t baud = o.baud ? o.baud : (isShort ? 9600 : 115200);
        frameMs = CFrameEncoder::FrameLength(o.kind) * 10.0 * 1000.0 / baud;
    } else if (paced) {
        frameMs = 1000.0 / (o.rate > 0 ? o.rate : (o.mode == 2 ? 100.0 : 400.0));
    }

    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    int fd = -1;
    int slaveFd = -1;
    std::string slavePath;
    if (!o.out.empty()) {
        fd = ::open(o.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "padsim: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
            return 1;
        }
    } else {
        fd = OpenPty(o, &slavePath, &slaveFd);
        if (fd < 0) return 1;
        std::printf("%s\n", slavePath.c_str());
        std::fflush(stdout);
        if (!o.waitFile.empty()) {
            while (!g_stop && access(o.waitFile.c_str(), F_OK) != 0) SleepMs(5);
        }
        SleepMs(static_cast<double>(o.delayMs));
    }

    rc = 0;
    const double start = NowMs();
    for (std::size_t i = 0; i < frames.size() && !g_stop; ++i) {
        if (paced) {
            const double due = start + frameMs * static_cast<double>(i);
            const double wait = due - NowMs();
            if (wait > 0) SleepMs(wait);
        }
        if (!WriteAll(fd, frames[i].bytes.data(), frames[i].bytes.size())) {
            std::fprintf(stderr, "padsim: write failed: %s\n", std::strerror(errno));
            rc = 1;
            break;
        }
    }
    if (o.out.empty()) {
        const double until = NowMs() + static_cast<double>(o.holdMs);
        while (!g_stop && NowMs() < until) SleepMs(5);
        if (!o.symlinkPath.empty()) unlink(o.symlinkPath.c_str());
        if (slaveFd >= 0) ::close(slaveFd);
    }
    ::close(fd);
    return rc;
}
