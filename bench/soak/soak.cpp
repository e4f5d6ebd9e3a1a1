// soak: continuous pen data at the fastest line speed through the whole
// native driver, with a client fetching, for as long as asked.
//
// A simulated pad writes scrambled long frames (protocol mode 0) to a
// pseudo-terminal at the rate a 115200 baud line carries them, frames back
// to back. The driver reads the terminal as its COM port, settings from a
// .reg file of its own. A client thread answers every WT_PACKET with
// WTPacketsGet. Beside it, a second long-frame decoder of the same kind is
// fed the very bytes written and driven by the worker's rules; what it
// accepts is what the client must receive: every point exactly once, in
// order, with its mapped position and pressure. That reference keeps its own
// copy of the worker's pen rules on purpose, not the driver's sampling step:
// an oracle that shared the code under test would agree with its faults. Optionally the client
// stops fetching for a while, and the queue's growth is measured.
//
//   soak --seconds N [--pause-at S --pause-for P] [--quiet]
//
// Exit status 0 when every expected point arrived once and in order, 1 when
// not, 2 for bad usage or when the run could not be set up.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/map_to_context.h"
#include "core/key_masks.h"
#include "core/line.h"
#include "core/line_list.h"
#include "decoding/long_frame_decoder.h"
#include "entry/module.h"
#include "frame_encoder.h"
#include "support/module_queue.h"
#include "support/pty_pad.h"
#include "wintab/wintab_api.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPort = 8;
constexpr double kBaud = 115200;
constexpr double kFramesPerSecond = kBaud / 10 / 10;  // 8N1: 10 bits a byte, 10 bytes a frame
constexpr std::uint8_t kKey[kKeyLength] = {0x13, 0x57, 0x1F, 0x2E, 0x44};
constexpr std::int32_t kSumLen = 4;     // the averaging default
constexpr std::int32_t kThreshold = 5;  // the pressure default
// WTPacketsGet's buffer: 64 packets of the layout below.
constexpr WTPKT kPktData = PK_X | PK_Y | PK_NORMAL_PRESSURE;
constexpr int kBatch = 64;

struct Options {
    double seconds = 0;
    double pauseAt = -1;
    double pauseFor = 0;
    bool quiet = false;
};

bool ParseNumber(const char* s, double* out) {
    char* end = nullptr;
    *out = std::strtod(s, &end);
    return end != s && *end == '\0' && *out >= 0;
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        double* target = a == "--seconds"     ? &o->seconds
                         : a == "--pause-at"  ? &o->pauseAt
                         : a == "--pause-for" ? &o->pauseFor
                                              : nullptr;
        if (a == "--quiet") {
            o->quiet = true;
        } else if (target) {
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], target)) {
                *error = a + " needs a number of seconds";
                return false;
            }
            ++i;
        } else {
            *error = "unknown argument '" + a + "'";
            return false;
        }
    }
    if (o->seconds <= 0) {
        *error = "--seconds N is required";
        return false;
    }
    if ((o->pauseAt >= 0) != (o->pauseFor > 0)) {
        *error = "--pause-at and --pause-for go together";
        return false;
    }
    if (o->pauseAt >= 0 && o->pauseAt + o->pauseFor > o->seconds) {
        *error = "the pause must end within --seconds";
        return false;
    }
    return true;
}

struct Point {
    LONG x;
    LONG y;
    UINT pressure;
};

// The expected points, produced by the reference decoder on the writer's
// thread and consumed by the client.
class CExpected {
public:
    void Push(const Point& p) {
        std::lock_guard<std::mutex> g(m_mutex);
        m_points.push_back(p);
        ++m_total;
    }
    bool Pop(Point* p) {
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_points.empty()) return false;
        *p = m_points.front();
        m_points.pop_front();
        return true;
    }
    std::uint64_t Total() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_total;
    }

private:
    std::mutex m_mutex;
    std::deque<Point> m_points;
    std::uint64_t m_total = 0;
};

// The worker's rules on a decoder of our own: a sample pass after each
// completed frame; pen-down samples become points, the first pen-up sample
// after them the pen-up point at the last position.
class CReference {
public:
    CReference(const LOGCONTEXTA& ctx, CExpected& expected)
        : m_decoder(kKey), m_ctx(ctx), m_expected(expected) {
        m_decoder.SetDescramble(1);
        m_decoder.ResetFilter(kSumLen);
    }
    void Byte(std::uint8_t b) {
        if (m_frameReady) Sample();
        m_frameReady = m_decoder.PushByte(b) != 0;
    }
    // The pass the worker makes once the line falls silent.
    void Silence() { Sample(); }

private:
    void Sample() {
        m_frameReady = false;
        std::unique_ptr<CLine> line(m_decoder.MakeSample(kThreshold));
        if (line->m_width != 0) {
            m_penUp = false;
            m_lastX = line->m_x;
            m_lastY = line->m_y;
            Emit(line->m_x, line->m_y, line->m_width);
        } else if (!m_penUp) {
            m_penUp = true;
            Emit(m_lastX, m_lastY, 0);
        }
    }
    void Emit(std::int32_t x, std::int32_t y, std::uint16_t width) {
        // The default context's input extents are the pad's lines.
        const MappedPoint m = MapToContext(m_ctx, x, y, m_ctx.lcInExtX, m_ctx.lcInExtY);
        m_expected.Push({m.pkX, m.pkY, width});
    }

    CLongFrameDecoder m_decoder;
    const LOGCONTEXTA& m_ctx;
    CExpected& m_expected;
    bool m_frameReady = false;
    bool m_penUp = true;
    std::int32_t m_lastX = 0;
    std::int32_t m_lastY = 0;
};

// The owner window: counts WT_PACKET and wakes the client.
class CClientWindow : public HWND__ {
public:
    bool Post(std::uint32_t msg, std::uintptr_t, std::intptr_t) override {
        if (msg == WT_PACKET) {
            {
                std::lock_guard<std::mutex> g(m_mutex);
                ++m_packets;
            }
            m_cv.notify_one();
        }
        return true;
    }
    std::intptr_t Send(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
    void WaitForPacket(int ms) {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return m_packets != m_seen; });
        m_seen = m_packets;
    }
    std::uint64_t Packets() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_packets;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uint64_t m_packets = 0;
    std::uint64_t m_seen = 0;
};

// A pen moving steadily over the pad: a sweep left and right, one row up at
// each turn, pressure gently varying; no step comes near the speed gate.
padsim::Sample PenAt(std::uint64_t i) {
    const std::int64_t sweep = 3200;
    const std::int64_t pos = static_cast<std::int64_t>(i % (2 * sweep));
    const std::int64_t x = (pos < sweep ? pos : 2 * sweep - pos) - sweep / 2;
    const std::int64_t row = static_cast<std::int64_t>((i / sweep) % 2000);
    padsim::Sample s;
    s.x = static_cast<std::int32_t>(x);
    s.y = static_cast<std::int32_t>(row - 1000);
    s.pressure = static_cast<std::uint32_t>(60 + (i / 7) % 60);
    return s;
}

std::string WriteSettings(const std::string& dir) {
    std::uint8_t stored[kKeyLength];
    ApplyRegistryMask(kKey, stored, kKeyLength);
    char key[64];
    std::snprintf(key, sizeof key, "%02x,%02x,%02x,%02x,%02x", stored[0], stored[1], stored[2],
                  stored[3], stored[4]);
    const std::string path = dir + "/registry.reg";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return "";
    std::fprintf(f,
                 "Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\r\n"
                 "\"protocolMode\"=\"0\"\r\n\"PortNr\"=\"COM%d\"\r\n\"PortSpeed\"=\"115200\"\r\n"
                 "\"PadSKey\"=hex:%s\r\n",
                 kPort, key);
    std::fclose(f);
    return path;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct PauseFigures {
    bool measured = false;
    double seconds = 0;
    int pointsBefore = 0;
    int pointsAfter = 0;
    std::size_t heapBefore = 0;
    std::size_t heapAfter = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!ParseOptions(argc, argv, &opt, &error)) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return 2;
    }
    char dirTemplate[] = "/tmp/inkslab-soak-XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (!dir) {
        std::fprintf(stderr, "soak: cannot make a temporary folder\n");
        return 2;
    }
    const std::string registry = WriteSettings(dir);
    CPtyPad pad(kPort, std::string(dir) + "/com");
    if (registry.empty() || !pad.Plug()) {
        std::fprintf(stderr, "soak: cannot set up the settings file or the terminal in %s\n", dir);
        return 2;
    }
    ::setenv("INKSLAB_REGISTRY", registry.c_str(), 1);
    if (!DriverLoad()) {
        std::fprintf(stderr, "soak: the driver did not load\n");
        return 2;
    }

    LOGCONTEXTA ctx;
    WTInfoA(WTI_DEFCONTEXT, 0, &ctx);
    ctx.lcPktData = kPktData;
    CClientWindow window;
    HCTX h = WTOpenA(&window, &ctx, 1);
    if (!h) {
        std::fprintf(stderr, "soak: WTOpenA failed\n");
        DriverUnload();
        return 2;
    }
    // The pad may speak only once the port is open and purged (200 ms).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    CExpected expected;
    CReference reference(ctx, expected);
    std::atomic<bool> writing{true};
    std::atomic<std::uint64_t> framesWritten{0};
    std::atomic<int> stalls{0};
    const Clock::time_point start = Clock::now();
    auto since = [&](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };

    std::thread writer([&] {
        padsim::CFrameEncoder encoder(padsim::EFrameKind::LongScrambled, kKey);
        Clock::time_point last = Clock::now();
        std::uint64_t i = 0;
        while (writing) {
            const auto due = static_cast<std::uint64_t>(since(start) * kFramesPerSecond);
            std::vector<std::uint8_t> batch;
            for (; i < due; ++i) {
                padsim::EncodedFrame f;
                std::string why;
                if (!encoder.Encode(PenAt(i), padsim::EFault::None, &f, &why)) {
                    std::fprintf(stderr, "soak: frame %llu: %s\n",
                                 static_cast<unsigned long long>(i), why.c_str());
                    std::exit(2);
                }
                for (std::uint8_t b : f.bytes) reference.Byte(b);
                batch.insert(batch.end(), f.bytes.begin(), f.bytes.end());
            }
            if (!batch.empty() && !pad.Write(batch)) {
                std::fprintf(stderr, "soak: the terminal went away\n");
                std::exit(2);
            }
            framesWritten = i;
            // The worker takes a 50 ms gap for silence: note any gap near it.
            if (since(last) > 0.025) ++stalls;
            last = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        reference.Silence();
    });

    std::uint64_t received = 0, mismatched = 0;
    int maxQueue = 0;
    PauseFigures pause;
    std::vector<std::uint8_t> buf(kBatch * 12);
    auto fetch = [&] {
        for (;;) {
            const int n = WTPacketsGet(h, kBatch, buf.data());
            for (int k = 0; k < n; ++k) {
                Point got;
                std::memcpy(&got.x, &buf[k * 12], 4);
                std::memcpy(&got.y, &buf[k * 12 + 4], 4);
                std::memcpy(&got.pressure, &buf[k * 12 + 8], 4);
                Point want{};
                ++received;
                if (!expected.Pop(&want) || want.x != got.x || want.y != got.y ||
                    want.pressure != got.pressure) {
                    if (++mismatched <= 5)
                        std::fprintf(
                            stderr, "soak: point %llu: got (%ld,%ld,%u), expected (%ld,%ld,%u)\n",
                            static_cast<unsigned long long>(received), static_cast<long>(got.x),
                            static_cast<long>(got.y), got.pressure, static_cast<long>(want.x),
                            static_cast<long>(want.y), want.pressure);
                }
            }
            if (n < kBatch) return;
        }
    };

    const double cpuStart = CpuSeconds();
    double nextReport = 60;
    while (since(start) < opt.seconds) {
        if (opt.pauseAt >= 0 && !pause.measured && since(start) >= opt.pauseAt) {
            pause.pointsBefore = PacketQueue().Count();
            pause.heapBefore = HeapInUse();
            const Clock::time_point p0 = Clock::now();
            while (since(p0) < opt.pauseFor) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (PacketQueue().Count() > maxQueue) maxQueue = PacketQueue().Count();
            }
            pause.seconds = since(p0);
            pause.pointsAfter = PacketQueue().Count();
            pause.heapAfter = HeapInUse();
            pause.measured = true;
        }
        window.WaitForPacket(20);
        const int queued = PacketQueue().Count();
        if (queued > maxQueue) maxQueue = queued;
        fetch();
        if (!opt.quiet && since(start) >= nextReport) {
            std::printf("soak: %.0f s, %llu points received, %llu mismatched\n", since(start),
                        static_cast<unsigned long long>(received),
                        static_cast<unsigned long long>(mismatched));
            std::fflush(stdout);
            nextReport += 60;
        }
    }
    writing = false;
    writer.join();
    // The last frame comes with the pass after the line falls silent.
    const Clock::time_point drain = Clock::now();
    while (received < expected.Total() && since(drain) < 2.0) {
        window.WaitForPacket(20);
        fetch();
    }
    const double cpu = CpuSeconds() - cpuStart;
    const double seconds = since(start);
    const Clock::time_point closing = Clock::now();
    WTClose(h);
    const double closeSeconds = since(closing);
    DriverUnload();

    Point extra;
    std::uint64_t missing = 0;
    while (expected.Pop(&extra)) ++missing;
    std::printf(
        "soak: %.1f s at %.0f baud, %llu frames written (%.0f per second), %llu points expected, "
        "%llu received, %llu mismatched or extra, %llu missing, largest queue %d points, "
        "%d writer gaps over 25 ms, process CPU %.1f%% of one core, WTClose %.0f ms\n",
        seconds, kBaud, static_cast<unsigned long long>(framesWritten.load()),
        framesWritten.load() / seconds, static_cast<unsigned long long>(expected.Total()),
        static_cast<unsigned long long>(received), static_cast<unsigned long long>(mismatched),
        static_cast<unsigned long long>(missing), maxQueue, stalls.load(), 100 * cpu / seconds,
        closeSeconds * 1000);
    if (pause.measured) {
        const double points = pause.pointsAfter - pause.pointsBefore;
        const double bytes =
            static_cast<double>(pause.heapAfter) - static_cast<double>(pause.heapBefore);
        std::printf(
            "soak: client paused %.2f s: queue %d -> %d points (%.0f points/s), heap +%.0f bytes "
            "(%.0f bytes/s, %.1f bytes a point)\n",
            pause.seconds, pause.pointsBefore, pause.pointsAfter, points / pause.seconds, bytes,
            bytes / pause.seconds, points > 0 ? bytes / points : 0.0);
    }
    ::unlink(registry.c_str());
    pad.Unplug();
    ::unlink((std::string(dir) + "/com").c_str());
    ::rmdir(dir);
    // A worker that had to be ended by force (after about 10 s) is a fault too.
    const bool closedPromptly = closeSeconds < 2.0;
    if (!closedPromptly) std::fprintf(stderr, "soak: WTClose took %.1f s\n", closeSeconds);
    return mismatched == 0 && missing == 0 && received > 0 && closedPromptly ? 0 : 1;
}
