/*
 * Sends encoded pad frames down a pseudo-terminal at set times and notes when each went out, all
 * on one raw clock. Open has to succeed first, since Stream writes to the master end it creates.
 * Stream either paces the frames itself or hands them to StreamUsb, which sends them regrouped as
 * adapter packets; both paths end in Write, which waits only a bounded time for a full line.
 * BenchFrames needs no open line and makes the strokes to send.
 */
#include "pad_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "usb_delivery.h"

namespace {
// A line that takes no byte for this long has no reader any more.
constexpr int kStalledMs = 5000;
}  // namespace

std::uint64_t RawNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// A due time already past returns at once. For one 1 ms ahead, the first pass sleeps 960 us and
// the loop spins through what is left.
void SleepUntilNs(std::uint64_t dueNs) {
    // Sleeping wakes late by the timer slack; ask for none, sleep most of
    // the way and spin the rest.
    constexpr std::uint64_t kSpinNs = 40000;
    // The slack is 1 ns because 0 would restore the thread's default instead.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    for (;;) {
        const std::uint64_t now = RawNowNs();
        if (now >= dueNs) return;
        const std::uint64_t left = dueNs - now;
        if (left <= kSpinNs) continue;
        const std::uint64_t sleep = left - kSpinNs;
        timespec ts{static_cast<time_t>(sleep / 1000000000u),
                    static_cast<long>(sleep % 1000000000u)};
        // An early or interrupted wake does no harm: the loop reads the clock again and sleeps or
        // spins for the remainder.
        nanosleep(&ts, nullptr);
    }
}

// A failed Open leaves whatever it had opened in the members, so closing is done here; -1 marks an
// end that was never opened.
CPadLine::~CPadLine() {
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
}

bool CPadLine::Open(std::string* error) {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    // Not inherited by the Wine client; writes that cannot go out wait in
    // Stream, with a bound, instead of blocking for good.
    if (m_master < 0 || fcntl(m_master, F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0 ||
        grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    m_slavePath = ptsname(m_master);
    m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        *error = "cannot open " + m_slavePath + ": " + std::strerror(errno);
        return false;
    }
    termios tio{};
    if (tcgetattr(m_slave, &tio) == 0) {
        // Without raw mode the terminal layer could echo, translate or act on bytes of the binary
        // frames.
        cfmakeraw(&tio);
        tcsetattr(m_slave, TCSANOW, &tio);
    }
    return true;
}

// A write may take only part of the buffer, so p and n advance until nothing is left. The stall
// limit starts anew with each wait, so a slow reader is tolerated as long as it makes room in
// time.
bool CPadLine::Write(const std::uint8_t* p, std::size_t n, std::string* error) {
    while (n > 0) {
        const ssize_t w = ::write(m_master, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // The line is full: the reader has fallen behind, or
                // stopped reading altogether.
                pollfd pfd{m_master, POLLOUT, 0};
                if (poll(&pfd, 1, kStalledMs) > 0) continue;
                *error = "the driver stopped reading the line";
                return false;
            }
            *error = std::string("pad write failed: ") + std::strerror(errno);
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool CPadLine::Stream(const std::vector<padsim::EncodedFrame>& frames, std::uint64_t periodNs,
                      std::vector<std::uint64_t>* writeNs, std::string* error,
                      double usbLatencyMs) {
    if (usbLatencyMs > 0 && periodNs > 0)
        return StreamUsb(frames, periodNs, writeNs, error, usbLatencyMs);
    writeNs->assign(frames.size(), 0);
    const std::uint64_t start = RawNowNs();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Due times count from start, not from the previous frame, so one late write does not
        // delay the rest: at 2.5 ms a frame, frame 4 is due at 10 ms whatever happened before it.
        if (periodNs > 0) SleepUntilNs(start + periodNs * i);
        (*writeNs)[i] = RawNowNs();
        if (!Write(frames[i].bytes.data(), frames[i].bytes.size(), error)) return false;
    }
    return true;
}

bool CPadLine::StreamUsb(const std::vector<padsim::EncodedFrame>& frames, std::uint64_t periodNs,
                         std::vector<std::uint64_t>* writeNs, std::string* error,
                         double latencyMs) {
    writeNs->assign(frames.size(), 0);
    padsim::UsbAdapter adapter;
    adapter.latencyMs = latencyMs;
    padsim::CUsbDelivery usb(adapter);
    std::vector<padsim::UsbChunk> chunks;
    std::size_t nextFrame = 0;   // the first frame whose header has not gone out
    std::size_t frameStart = 0;  // its offset in the stream
    const std::uint64_t start = RawNowNs();
    // Sends the packets collected in chunks at their own times and leaves the list empty for the
    // next round. The stamping relies on packets coming in stream order. With 10-byte frames and a
    // 25-byte packet at offset 0, the frames starting at 0, 10 and 20 get its time, and frameStart
    // moves on to 30.
    auto send = [&]() {
        for (const padsim::UsbChunk& c : chunks) {
            SleepUntilNs(start + static_cast<std::uint64_t>(c.atMs * 1e6));
            const std::uint64_t now = RawNowNs();
            // Every frame whose header this packet carries.
            while (nextFrame < frames.size() && frameStart < c.offset + c.bytes.size()) {
                (*writeNs)[nextFrame] = now;
                frameStart += frames[nextFrame++].bytes.size();
            }
            if (!Write(c.bytes.data(), c.bytes.size(), error)) return false;
        }
        chunks.clear();
        return true;
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Arrival times are computed from the period, not measured; only send waits for the clock.
        const double atMs = static_cast<double>(periodNs * i) / 1e6;
        usb.Arrive(atMs, frames[i].bytes.data(), frames[i].bytes.size(), &chunks);
        if (!send()) return false;
    }
    usb.End(&chunks);
    return send();
}

std::vector<padsim::EncodedFrame> BenchFrames(padsim::EFrameKind kind, std::size_t count, int xSpan,
                                              int ySpan, std::size_t liftFrom, std::size_t liftTo) {
    padsim::CFrameEncoder encoder(kind);
    std::vector<padsim::EncodedFrame> frames(count);
    // Triangle waves: 6 units a frame along X, 2 along Y, never a jump.
    auto wave = [](long i, long step, long span) {
        // One full wave in frames. For span 1980 and step 6 that is 1320: frame 0 gives -1980,
        // frame 660 the peak 1980, frame 1319 gives -1974, and frame 1320 starts over. The span
        // must be large enough for the period to be at least 1, as it is a divisor.
        const long period = 4 * span / step;
        const long phase = (i % period) * step;
        return static_cast<std::int32_t>(phase < 2 * span ? phase - span : 3 * span - phase);
    };
    std::string why;
    for (std::size_t i = 0; i < count; ++i) {
        padsim::Sample s;
        s.x = wave(static_cast<long>(i), 6, xSpan);
        s.y = wave(static_cast<long>(i), 2, ySpan);
        // Pressure runs from 40 to 99 and repeats. With the default liftFrom and liftTo of 0 no
        // frame is lifted.
        s.pressure = i >= liftFrom && i < liftTo ? 0 : 40 + static_cast<std::uint32_t>(i % 60);
        if (!encoder.Encode(s, padsim::EFault::None, &frames[i], &why)) {
            std::fprintf(stderr, "e2e_bench: cannot encode a frame: %s\n", why.c_str());
            std::abort();
        }
    }
    return frames;
}
