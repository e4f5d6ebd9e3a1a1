// inkslab capture: a Wintab client on the native library. It loads the
// driver, opens a context on a host window whose messages it drains in
// order (as a Win32 message loop would), fetches one packet per WT_PACKET,
// cuts strokes at pen-up points and proximity changes, and writes the
// signature as SVG and CSV. The pad is a real serial device, the port the
// settings name, or a simulated pad on a pseudo-terminal.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "acquisition/serial_link.h"
#include "common/capture_context.h"
#include "common/capture_packet.h"
#include "common/key_hex.h"
#include "common/signature_writer.h"
#include "common/stroke_recorder.h"
#include "config/device_key.h"
#include "core/driver.h"
#include "entry/module.h"
#include "inkslab/capture_options.h"
#include "inkslab/capture_status.h"
#include "inkslab/capture_window.h"
#include "inkslab/command.h"
#include "inkslab/posix/simulated_pad.h"
#include "inkslab/tool_registry.h"
#include "wintab/wintab_api.h"

namespace {

// ---- the capture -----------------------------------------------------------

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// The driver reads these when it loads (the registry file) and when it opens
// the port (the device that stands for COMn).
void SetEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

class CLoadedDriver {
public:
    CLoadedDriver() : m_loaded(DriverLoad()) {}
    ~CLoadedDriver() {
        if (m_loaded) DriverUnload();
    }
    CLoadedDriver(const CLoadedDriver&) = delete;
    CLoadedDriver& operator=(const CLoadedDriver&) = delete;
    bool Loaded() const { return m_loaded; }

private:
    bool m_loaded;
};

// A file that tells the simulated pad to start, in a folder of our own
// (made fresh, so nobody else's file or link can stand in its place);
// removed again at the end.
class CStartSignal {
public:
    CStartSignal() {
        std::error_code ec;
        std::random_device random;
        auto base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        for (int attempt = 0; attempt < 16 && m_dir.empty(); ++attempt) {
            auto dir = base / ("inkslab-capture-" + std::to_string(random()));
            if (std::filesystem::create_directory(dir, ec)) m_dir = dir;
        }
    }
    ~CStartSignal() {
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    CStartSignal(const CStartSignal&) = delete;
    CStartSignal& operator=(const CStartSignal&) = delete;
    bool Ready() const { return !m_dir.empty(); }
    std::string Path() const { return (m_dir / "start").string(); }
    bool Give() const { return Ready() && WriteFileText(Path(), "open\n"); }

private:
    std::filesystem::path m_dir;
};

}  // namespace

const char kCaptureDescription[] =
    "capture a signature (pad, serial device or simulated pad) as SVG and CSV";

int RunCapture(const CaptureOptions& o) {
    CStatusLine status(!o.quiet);
    // The driver never reports a port that does not open; say it here.
    std::error_code ec;
    if (!o.port.empty() && !std::filesystem::exists(o.port, ec)) {
        return CaptureFail(status, "there is no device " + o.port);
    }
    // Outlives the driver, which reads its settings through it.
    std::string error;
    auto store = InstallToolRegistry(o.registry, &error);
    if (!store) return CaptureUsage(error);

    // The window outlives the driver: nothing the driver does can reach a
    // window that is gone.
    CCaptureWindow window;
    CLoadedDriver driver;
    if (!driver.Loaded()) return CaptureFail(status, "the driver did not load");

    const int mode = CurrentSettings().nProtocolMode;
    const int portNumber = CurrentSettings().nPortNumber;
    // "COM0" names no device, mapped or not.
    if (portNumber < 1) {
        return CaptureFail(status, "the settings name no usable port (port number " +
                                       std::to_string(portNumber) + " in protocol mode " +
                                       std::to_string(mode) + "; see inkslab config show)");
    }

    CStartSignal startSignal;
    std::unique_ptr<CSimulatedPad> pad;
    std::string device = o.port;
    if (o.simulate) {
        if (!startSignal.Ready()) return CaptureFail(status, "cannot make a temporary folder");
        SimulationOptions sim;
        sim.mode = mode;
        // The device key the load read, for the simulated pad to scramble with.
        BYTE deviceKey[kKeyLength];
        LoadDeviceKey(deviceKey);
        sim.keyHex = tools::KeyHex(deviceKey);
        sim.samplesFile = o.samplesFile;
        sim.shape = o.shape;
        // The driver opens the port after WTOpenA has returned and discards
        // what the line buffered while it opens; 400 ms of margin.
        sim.waitFile = startSignal.Path();
        sim.delayMs = static_cast<long>(PortOpenMs(mode)) + 400;
        sim.holdMs = 300;
        std::string padError;
        bool usage = false;
        pad = CSimulatedPad::Start(sim, &padError, &usage);
        if (!pad) {
            return CaptureFail(status, "the simulated pad did not start: " + padError,
                               usage ? kExitUsage : 1);
        }
        device = pad->DevicePath();
    }
    if (!device.empty()) SetEnvironment("INKSLAB_COM" + std::to_string(portNumber), device);

    // Start from the driver's default context, with our packet layout and
    // our own output rectangle.
    LOGCONTEXTA ctx{};
    if (WTInfoA(WTI_DEFCONTEXT, 0, &ctx) != sizeof ctx || ctx.lcInExtX <= ctx.lcInOrgX ||
        ctx.lcInExtY <= ctx.lcInOrgY) {
        return CaptureFail(status, "the driver gives no usable default context");
    }
    const OutputRect rect =
        SetUpCaptureContext(&ctx, "inkslab capture", static_cast<LONG>(o.width));

    g_interrupted = 0;
    auto previousInt = std::signal(SIGINT, OnInterrupt);
    auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    auto restoreSignals = [&] {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
    };

    CStrokeRecorder recorder;
    const CaptureClock::time_point start = CaptureClock::now();
    HCTX hctx = WTOpenA(&window, &ctx, 1);
    if (hctx == nullptr) {
        restoreSignals();
        return CaptureFail(status, "the driver did not open a context");
    }
    if (pad && !startSignal.Give()) {
        WTClose(hctx);
        restoreSignals();
        return CaptureFail(status, "cannot write " + startSignal.Path());
    }
    if (!o.readyPath.empty() && !WriteFileText(o.readyPath, "open\n")) {
        WTClose(hctx);
        restoreSignals();
        return CaptureFail(status, "cannot write " + o.readyPath);
    }

    const double limit = CaptureSeconds(o);
    const CaptureClock::time_point end = start + std::chrono::duration_cast<CaptureClock::duration>(
                                                     std::chrono::duration<double>(limit));
    // After the simulated pad's last byte the driver finishes the last sample
    // one read time-out later; its messages are then read here.
    constexpr auto kSettle = std::chrono::milliseconds(300);
    CaptureClock::time_point lastMessage = start;
    CaptureClock::time_point lastPacket = start;
    CaptureClock::time_point nextStatus = start;
    std::string stopReason = "time limit";

    auto fetchPacket = [&]() {
        CapturePacket packet{};
        if (WTPacketsGet(hctx, 1, &packet) != 1) return false;
        recorder.AddPacket(packet);
        lastPacket = CaptureClock::now();
        status.NotePacket(lastPacket);
        return true;
    };

    for (;;) {
        const CaptureClock::time_point now = CaptureClock::now();
        if (g_interrupted) {
            stopReason = "interrupt";
            break;
        }
        if (const char* reason = CaptureStopReason(o, recorder, now, end, lastPacket)) {
            stopReason = reason;
            break;
        }
        if (pad && pad->Finished() && now - lastMessage >= kSettle) {
            stopReason = "signature sent";
            break;
        }
        if (now >= nextStatus) {
            status.Show(start, now, recorder);
            nextStatus = now + std::chrono::milliseconds(250);
        }
        auto wake = std::min({end, nextStatus, now + std::chrono::milliseconds(50)});
        if (auto m = window.Next(wake)) {
            lastMessage = CaptureClock::now();
            // One packet per WT_PACKET keeps packets and proximity changes in
            // the order the driver produced them.
            if (m->msg == WT_PACKET) {
                fetchPacket();
            } else if (m->msg == WT_PROXIMITY) {
                recorder.OnProximity(m->lParam);
            }
        }
    }
    // Packets still queued belong to the capture; WTClose discards them.
    if (stopReason != "stroke count") {
        while (fetchPacket()) {
        }
    }
    const CaptureClock::time_point stopped = CaptureClock::now();
    status.Show(start, stopped, recorder);
    WTClose(hctx);
    restoreSignals();
    status.Finish();

    const std::string padError = pad ? pad->Stop() : std::string();
    if (!padError.empty()) return CaptureFail(status, "the simulated pad failed: " + padError);

    return FinishCapture(o, status, recorder, rect, stopReason, start, stopped, mode);
}
