// The runs with the driver linked into this process: the real serial layer
// on the pad's pseudo-terminal, settings from an in-memory registry, and a
// window whose messages this thread takes in order, as a message loop does.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "bench_packet.h"
#include "bench_run.h"
#include "config/key.h"
#include "entry/module.h"
#include "inkslab/capture_window.h"
#include "pad_line.h"
#include "support/fake_registry.h"
#include "wintab/wintab_api.h"

namespace {

constexpr int kPortNumber = 3;
using bench::Packet;

// The host window: WT_* messages in arrival order, as a message loop sees
// them (the same window as inkslab capture's).
using CQueueWindow = CCaptureWindow;

bool NextMessage(CQueueWindow& window, WindowMessage* m, int timeoutMs) {
    auto next =
        window.Next(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    if (next) *m = *next;
    return next.has_value();
}

// The real serial layer, watched: says when the worker starts reading after
// an open (the port is configured and purged), on which thread, and how many
// one-byte reads it makes.
class CObservedSerial : public platform::ISerial {
public:
    explicit CObservedSerial(platform::ISerial& real) : m_real(real) {}
    platform::Port Open(const char* name) override {
        m_reading = false;
        return m_real.Open(name);
    }
    bool GetSettings(platform::Port p, platform::LineSettings* s) override {
        return m_real.GetSettings(p, s);
    }
    bool SetSettings(platform::Port p, const platform::LineSettings& s) override {
        return m_real.SetSettings(p, s);
    }
    bool SetTimeouts(platform::Port p, const platform::LineTimeouts& t) override {
        return m_real.SetTimeouts(p, t);
    }
    bool SetQueueSizes(platform::Port p, std::uint32_t in, std::uint32_t out) override {
        return m_real.SetQueueSizes(p, in, out);
    }
    bool SetEventMask(platform::Port p, std::uint32_t mask) override {
        return m_real.SetEventMask(p, mask);
    }
    bool PurgeReceive(platform::Port p) override { return m_real.PurgeReceive(p); }
    bool SetBreak(platform::Port p, bool on) override { return m_real.SetBreak(p, on); }
    bool ClearErrors(platform::Port p, std::uint32_t* waiting) override {
        return m_real.ClearErrors(p, waiting);
    }
    bool ReadWaiting(platform::Port p, std::uint8_t* buffer, std::uint32_t size,
                     std::uint32_t* count) override {
        return m_real.ReadWaiting(p, buffer, size, count);
    }
    bool ReadByte(platform::Port p, std::uint8_t* byte, std::uint32_t* count) override {
        if (!m_reading.load(std::memory_order_relaxed)) {
            m_tid = static_cast<long>(syscall(SYS_gettid));
            m_reading = true;
        }
        m_reads.fetch_add(1, std::memory_order_relaxed);
        return m_real.ReadByte(p, byte, count);
    }
    void Close(platform::Port p) override {
        m_reading = false;
        m_real.Close(p);
    }

    bool WaitReading(int timeoutMs) {
        for (int i = 0; i < timeoutMs && !m_reading; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_reading;
    }
    long Tid() const { return m_tid; }
    long Reads() const { return m_reads.load(); }

private:
    platform::ISerial& m_real;
    std::atomic<bool> m_reading{false};
    std::atomic<long> m_tid{0};
    std::atomic<long> m_reads{0};
};

// The driver loaded with the settings of one protocol mode, reading COM3,
// which names the pad's pseudo-terminal.
class CNativeDriver {
public:
    CNativeDriver(int mode, std::uint32_t speed, const std::string& device)
        : m_serial(platform::Serial()) {
        const std::string port = "COM" + std::to_string(kPortNumber);
        setenv(("INKSLAB_COM" + std::to_string(kPortNumber)).c_str(), device.c_str(), 1);
        bench::StoreSettings(mode, port, std::to_string(speed),
                             [&](const std::string& name, const std::string& text) {
                                 m_registry.SetString(kSettingsKeyPath, name, text);
                                 return true;
                             });
        platform::InstallRegistry(&m_registry);
        platform::InstallSerial(&m_serial);
        m_loaded = DriverLoad();
    }
    ~CNativeDriver() {
        DriverUnload();
        platform::InstallSerial(nullptr);
        platform::InstallRegistry(nullptr);
    }
    bool Loaded() const { return m_loaded; }
    CObservedSerial& Serial() { return m_serial; }

    // The default context in the bench layout.
    static LOGCONTEXTA Context() {
        LOGCONTEXTA c;
        std::memset(&c, 0, sizeof c);
        WTInfoA(WTI_DEFCONTEXT, 0, &c);
        bench::UseBenchLayout(&c);
        return c;
    }

private:
    CFakeRegistry m_registry;
    CObservedSerial m_serial;
    bool m_loaded = false;
};

// The pad's line, the driver loaded on it, a window and a context opened
// enabled, with the worker reading the port; the context is closed and the
// driver unloaded at the end.
class CNativeSession {
public:
    bool Start(int mode, std::uint32_t speed, std::string* error) {
        if (!m_line.Open(error)) return false;
        m_driver = std::make_unique<CNativeDriver>(mode, speed, m_line.SlavePath());
        if (!m_driver->Loaded()) {
            *error = "the driver did not load";
            return false;
        }
        m_context = CNativeDriver::Context();
        m_handle = WTOpenA(&m_window, &m_context, 1);
        if (!m_driver->Serial().WaitReading(5000)) {
            *error = "the port was not opened";
            return false;
        }
        return true;
    }
    ~CNativeSession() {
        if (m_handle) WTClose(m_handle);
    }

    CPadLine& Line() { return m_line; }
    CObservedSerial& Serial() { return m_driver->Serial(); }
    CQueueWindow& Window() { return m_window; }
    const LOGCONTEXTA& Context() const { return m_context; }
    HCTX Handle() const { return m_handle; }

private:
    CPadLine m_line;
    std::unique_ptr<CNativeDriver> m_driver;
    CQueueWindow m_window;
    LOGCONTEXTA m_context{};
    HCTX m_handle = nullptr;
};

std::uint64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// Spreads the calls over one idle read pass (50 ms read time-out + 1 ms).
int PassOffsetMs(int cycle, int cycles) { return cycles > 0 ? cycle * 51 / cycles : 0; }

double MsSince(std::uint64_t startNs) { return static_cast<double>(RawNowNs() - startNs) / 1e6; }

}  // namespace

StreamOutcome RunNativeStream(const StreamPlan& plan,
                              const std::vector<padsim::EncodedFrame>& frames,
                              std::size_t expected) {
    StreamOutcome o;
    CNativeSession session;
    if (!session.Start(plan.mode, plan.speed, &o.error)) return o;
    o.rangeInX = session.Context().lcOutExtX;
    o.rangeInY = session.Context().lcOutExtY;
    CPadLine& line = session.Line();
    CQueueWindow& window = session.Window();
    const long pid = getpid(), tid = session.Serial().Tid();

    std::atomic<bool> padDone{false};
    std::string padError;
    o.workerBefore = ReadThread(pid, tid);
    o.windowStartNs = RawNowNs();
    std::thread pad([&] {
        line.Stream(frames, plan.periodNs, &o.writeNs, &padError, plan.usbLatencyMs);
        padDone = true;
    });
    // Past the stream, give up after three seconds of silence (the driver's
    // own silence pass comes after 50 ms); while the pad still writes,
    // after as long as the pad waits for a full line.
    WindowMessage m;
    int quietMs = 0;
    while (o.packets.size() < expected && quietMs < (padDone ? 3000 : 6000)) {
        if (!NextMessage(window, &m, 100)) {
            quietMs += 100;
            continue;
        }
        quietMs = 0;
        if (m.msg != WT_PACKET) continue;
        ClientPacket p;
        p.arrivalNs = RawNowNs();
        Packet pk{};
        const std::uint64_t c0 = ThreadCpuNs();
        const int got = WTPacketsGet(reinterpret_cast<HCTX>(m.lParam), 1, &pk);
        p.callNs = ThreadCpuNs() - c0;
        if (got != 1) continue;
        p.pkX = pk.x;
        p.pkY = pk.y;
        p.pressure = pk.pressure;
        o.packets.push_back(p);
    }
    o.windowEndNs = RawNowNs();
    o.workerAfter = ReadThread(pid, tid);
    pad.join();
    if (!padError.empty()) o.error = padError;
    return o;
}

DrainOutcome RunNativeDrain(const std::vector<padsim::EncodedFrame>& frames, std::size_t expected) {
    DrainOutcome d;
    CNativeSession session;
    if (!session.Start(1, 115200, &d.error)) return d;
    d.expected = static_cast<long>(expected);
    std::vector<std::uint64_t> writeNs;
    if (!session.Line().Stream(frames, 0, &writeNs, &d.error)) return d;
    WindowMessage m;
    long announced = 0;
    while (announced < d.expected && NextMessage(session.Window(), &m, 1000))
        if (m.msg == WT_PACKET) ++announced;
    std::vector<Packet> buffer(kDrainBatch);
    const std::uint64_t t0 = RawNowNs();
    for (int got; (got = WTPacketsGet(session.Handle(), kDrainBatch, buffer.data())) > 0;)
        d.packets += got;
    d.seconds = static_cast<double>(RawNowNs() - t0) / 1e9;
    return d;
}

IdleOutcome RunNativeIdle(double seconds) {
    IdleOutcome o;
    CNativeSession session;
    if (!session.Start(0, 115200, &o.error)) return o;
    CObservedSerial& serial = session.Serial();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long pid = getpid(), tid = serial.Tid();
    o.before = ReadThread(pid, tid);
    const long reads0 = serial.Reads();
    const std::uint64_t t0 = RawNowNs();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    o.after = ReadThread(pid, tid);
    o.readPasses = serial.Reads() - reads0;
    o.seconds = static_cast<double>(RawNowNs() - t0) / 1e9;
    if (!o.before.valid || !o.after.valid) o.error = "cannot read the worker's counters";
    return o;
}

CallTimes RunNativeCalls(int cycles) {
    CallTimes t;
    CPadLine line;
    if (!line.Open(&t.error)) return t;
    CNativeDriver driver(0, 115200, line.SlavePath());
    CQueueWindow window;
    LOGCONTEXTA ctx = CNativeDriver::Context();
    for (int i = 0; i < cycles; ++i) {
        std::uint64_t s = RawNowNs();
        HCTX h = WTOpenA(&window, &ctx, 1);
        t.openMs.push_back(MsSince(s));
        if (!driver.Serial().WaitReading(5000)) {
            WTClose(h);
            t.error = "the port was not opened";
            return t;
        }
        t.readyMs.push_back(MsSince(s));
        // Let the worker sit in its read loop, as it does in use, and come
        // in at a different point of its 51 ms read pass each cycle: a
        // stop or quit waits for the read in progress to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + PassOffsetMs(i, cycles)));
        s = RawNowNs();
        WTEnable(h, 0);
        t.disableMs.push_back(MsSince(s));
        s = RawNowNs();
        WTEnable(h, 1);
        t.enableMs.push_back(MsSince(s));
        driver.Serial().WaitReading(5000);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(100 + PassOffsetMs(cycles - 1 - i, cycles)));
        s = RawNowNs();
        WTClose(h);
        t.closeMs.push_back(MsSince(s));
        while (window.Next(std::chrono::steady_clock::now())) {
        }
    }
    return t;
}
