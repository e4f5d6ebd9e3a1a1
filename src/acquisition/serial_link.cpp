#include "acquisition/serial_link.h"

#include <cstdio>

#include "core/api_trace.h"
#include "core/driver_state.h"
#include "core/protocol_modes.h"
#include "platform/port_names.h"

namespace {
// Flag word: keep the bits above fAbortOnError, clear the parity check, both
// flow controls, DSR sensitivity, XON/XOFF, error and null handling and abort
// on error; then set fBinary, DTR on (DTR_CONTROL_ENABLE) and RTS on
// (RTS_CONTROL_ENABLE).
constexpr std::uint32_t kOpenKeepMask = 0xFFFF9011;
constexpr std::uint32_t kOpenSetBits = 0x1011;
// Closing drops DTR and RTS (DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE).
constexpr std::uint32_t kCloseKeepMask = ~platform::kDtrRtsMask;  // 0xFFFFCFCF

constexpr std::uint8_t kNoParity = 0;
constexpr std::uint8_t kOneStopBit = 0;

constexpr std::uint32_t kQueueBytes = 32000;
constexpr std::uint32_t kSettleMs = 200;
constexpr std::uint32_t kBreakMs = 100;
constexpr std::uint32_t kBreakGapMs = 200;

// A step of the open failed: closed again, the system's reason in the log.
platform::Port Fail(platform::Port port, const char* name, const char* step) {
    if (TraceOn()) {
        char why[256];
        platform::LastErrorText(why, sizeof why);
        TraceLine("port %s: %s failed (%s); the port is closed again", name, step, why);
    }
    ClosePort(&port);
    return nullptr;
}
}  // namespace

std::uint32_t PortOpenMs(std::int32_t mode) {
    return kSettleMs + (ProtocolModeOf(mode).breakPulses ? 2 * kBreakMs + kBreakGapMs : 0);
}

platform::Port OpenPort(const DriverState& settings, platform::Event quit, platform::Event stop) {
    // Port 0: the settings name no port. Nothing is opened, so a mistyped
    // name never reaches someone else's device.
    if (settings.nPortNumber < 1 || settings.nPortNumber > platform::kMaxPortNumber) {
        if (TraceOn())
            TraceLine("no port to open: the settings name none (inkslab config show says why)");
        platform::Clock().EndPeriod();
        return nullptr;
    }
    char name[16];
    std::snprintf(name, sizeof name, "COM%d", static_cast<int>(settings.nPortNumber));
    return OpenNamedPort(name, settings, quit, stop);
}

platform::Port OpenNamedPort(const char* name, const DriverState& settings, platform::Event quit,
                             platform::Event stop) {
    platform::ISerial& serial = platform::Serial();
    platform::IClock& clock = platform::Clock();

    platform::Port port = serial.Open(name);
    if (port == nullptr) {
        if (TraceOn()) {
            char why[256];
            platform::LastErrorText(why, sizeof why);
            TraceLine("port %s does not open: %s", name, why);
        }
        clock.EndPeriod();
        return nullptr;
    }

    platform::LineSettings dcb{};
    dcb.dcbLength = sizeof(platform::LineSettings);
    if (!serial.GetSettings(port, &dcb)) return Fail(port, name, "reading the line settings");

    dcb.baudRate = settings.nPortSpeed;
    dcb.flags = (dcb.flags & kOpenKeepMask) | kOpenSetBits;
    dcb.byteSize = 8;
    dcb.parity = kNoParity;
    dcb.stopBits = kOneStopBit;
    if (!serial.SetSettings(port, dcb)) return Fail(port, name, "setting the line up");

    // A one-byte read returns as soon as a byte is there, or empty after
    // 50 ms of silence: the worker's read time-out. The port is never written.
    const platform::LineTimeouts timeouts{0, 0, kPortReadTimeoutMs, 0, 0};
    if (!serial.SetTimeouts(port, timeouts)) return Fail(port, name, "setting the time-outs");
    if (!serial.SetQueueSizes(port, kQueueBytes, kQueueBytes))
        return Fail(port, name, "setting the queue sizes");
    if (!serial.SetEventMask(port, 0)) return Fail(port, name, "setting the event mask");

    (void)serial.PurgeReceive(port);
    // A stop or quit that comes during the pauses ends the open at once, so
    // that the caller who asked for it need not sit out 600 ms: the port
    // closes again (with the line out of break) and the open counts as
    // failed.
    auto interrupted = [&](std::uint32_t ms) { return clock.PauseUnless(ms, quit, stop); };
    const char* cut = "the open (a stop or quit came)";
    if (interrupted(kSettleMs)) return Fail(port, name, cut);

    if (ProtocolModeOf(settings.nProtocolMode).breakPulses) {
        (void)serial.SetBreak(port, true);
        const bool cutFirst = interrupted(kBreakMs);
        (void)serial.SetBreak(port, false);
        if (cutFirst || interrupted(kBreakGapMs)) return Fail(port, name, cut);
        (void)serial.SetBreak(port, true);
        const bool cutAgain = interrupted(kBreakMs);
        (void)serial.SetBreak(port, false);
        if (cutAgain) return Fail(port, name, cut);
    }
    if (TraceOn())
        TraceLine("port %s open at %u bit/s, protocol mode %d", name,
                  static_cast<unsigned>(settings.nPortSpeed),
                  static_cast<int>(settings.nProtocolMode));
    return port;
}

void ClosePort(platform::Port* port) {
    if (port == nullptr || *port == nullptr) return;
    platform::ISerial& serial = platform::Serial();
    platform::Clock().EndPeriod();

    platform::LineSettings dcb{};
    dcb.dcbLength = sizeof(platform::LineSettings);
    if (serial.GetSettings(*port, &dcb)) {
        dcb.flags &= kCloseKeepMask;
        (void)serial.SetSettings(*port, dcb);
    }
    serial.Close(*port);
    *port = nullptr;
    if (TraceOn()) TraceLine("port closed");
}
