// inkslab capture on Windows: a Wintab application. It loads wintab32.dll
// as applications do (the copy beside inkslab.exe first, else the system
// folder's), opens a context from the default context on a message-only
// window, fetches one packet per WT_PACKET, and writes the signature as SVG
// and CSV. The pad is on the COM port the settings name.
#include <csignal>
#include <cstdio>
#include <string>

#include "common/capture_context.h"
#include "common/capture_packet.h"
#include "common/signature_writer.h"
#include "common/stroke_recorder.h"
#include "config/load_settings.h"
#include "core/driver_state.h"
#include "inkslab/capture_options.h"
#include "inkslab/capture_status.h"
#include "inkslab/command.h"
#include "inkslab/tool_registry.h"
#include "wtcapture/message_window.h"
#include "wtcapture/wintab_library.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

const char kCaptureDescription[] =
    "capture a signature from the pad through wintab32.dll as SVG and CSV";

int RunCapture(const CaptureOptions& o) {
    CStatusLine status(!o.quiet);
    if (!o.port.empty()) {
        return CaptureUsage(
            "--port is for Linux; on Windows the driver opens the COM port its settings name "
            "(inkslab config set PortNr COM3, or inkslab detect --write)");
    }
    if (o.simulate) {
        return CaptureUsage(
            "--simulate needs a pseudo-terminal, which Windows lacks; run 'inkslab simulate' on "
            "Linux, or a pad on the COM port the settings name");
    }
    std::string error;
    auto store = InstallToolRegistry(o.registry, &error);
    if (!store) return CaptureUsage(error);

    // The DLL keeps its settings to itself: read them as it does, for the
    // checks and messages below.
    DriverState settings{};
    LoadSettings(&settings);
    const int mode = settings.nProtocolMode;
    if (settings.nPortNumber < 1) {
        return CaptureFail(status, "the settings name no usable port (port number " +
                                       std::to_string(settings.nPortNumber) + " in protocol mode " +
                                       std::to_string(mode) + "; see inkslab config show)");
    }

    CWintabLibrary wintab;
    if (!wintab.Load("wintab32.dll")) return CaptureFail(status, wintab.Error());
    LOGCONTEXTA ctx{};
    if (wintab.Info(WTI_DEFCONTEXT, 0, &ctx) != sizeof ctx || ctx.lcInExtX <= ctx.lcInOrgX ||
        ctx.lcInExtY <= ctx.lcInOrgY) {
        return CaptureFail(status, "the driver gives no usable default context");
    }
    const OutputRect rect =
        SetUpCaptureContext(&ctx, "inkslab capture", static_cast<LONG>(o.width));
    // A zero message base stands for the default base WT_DEFBASE.
    const UINT base = ctx.lcMsgBase != 0 ? ctx.lcMsgBase : WT_DEFBASE;

    CStrokeRecorder recorder;
    HCTX hctx = nullptr;
    CaptureClock::time_point lastPacket = CaptureClock::now();
    auto fetchPacket = [&]() {
        CapturePacket packet{};
        if (hctx == nullptr || wintab.PacketsGet(hctx, 1, &packet) != 1) return false;
        recorder.AddPacket(packet);
        lastPacket = CaptureClock::now();
        status.NotePacket(lastPacket);
        return true;
    };
    // One packet per WT_PACKET keeps packets and proximity changes in the
    // order the driver produced them.
    CMessageWindow window([&](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) {
        if (msg == base + (WT_PACKET - WT_DEFBASE)) {
            fetchPacket();
        } else if (msg == base + (WT_PROXIMITY - WT_DEFBASE)) {
            recorder.OnProximity(lParam);
        }
    });
    if (!window.Create()) return CaptureFail(status, window.Error());

    g_interrupted = 0;
    auto previousInt = std::signal(SIGINT, OnInterrupt);
    auto previousTerm = std::signal(SIGTERM, OnInterrupt);
    auto restoreSignals = [&] {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
    };

    const CaptureClock::time_point start = CaptureClock::now();
    hctx = wintab.Open(window.Handle(), &ctx, 1);
    if (hctx == nullptr) {
        restoreSignals();
        return CaptureFail(status, "the driver did not open a context");
    }
    if (!o.readyPath.empty() && !WriteFileText(o.readyPath, "open\n")) {
        wintab.Close(hctx);
        restoreSignals();
        return CaptureFail(status, "cannot write " + o.readyPath);
    }

    const double limit = CaptureSeconds(o);
    const CaptureClock::time_point end = start + std::chrono::duration_cast<CaptureClock::duration>(
                                                     std::chrono::duration<double>(limit));
    CaptureClock::time_point nextStatus = start;
    std::string stopReason = "time limit";
    auto finished = [&]() {
        const CaptureClock::time_point now = CaptureClock::now();
        if (g_interrupted) {
            stopReason = "interrupt";
            return true;
        }
        if (const char* reason = CaptureStopReason(o, recorder, now, end, lastPacket)) {
            stopReason = reason;
            return true;
        }
        if (now >= nextStatus) {
            status.Show(start, now, recorder);
            nextStatus = now + std::chrono::milliseconds(250);
        }
        return false;
    };
    // The deadline above ends the pump; its own time-out is only a backstop.
    window.PumpUntil(finished, static_cast<std::uint32_t>(limit * 1000) + 5000, 20);

    // Packets still queued belong to the capture; WTClose discards them.
    if (stopReason != "stroke count") {
        while (fetchPacket()) {
        }
    }
    const CaptureClock::time_point stopped = CaptureClock::now();
    status.Show(start, stopped, recorder);
    wintab.Close(hctx);
    hctx = nullptr;
    window.PumpPending();
    restoreSignals();
    status.Finish();
    return FinishCapture(o, status, recorder, rect, stopReason, start, stopped, mode);
}
