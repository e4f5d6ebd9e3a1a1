/*
 * Finds pads by listening to ports at several line speeds and judging the bytes that arrive.
 * DetectPads loads the stored key once, collects the speeds and ports and hands them to
 * ListenOnPorts. Its callback runs Find on each port that is kept; for an open port, Find takes
 * the speed that Best ranks highest and turns the verdict into a state and a line of text. The
 * callback tells listed ports from searched ones by position alone, so the listed ones must come
 * first.
 */
#include "common/pad_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "common/frame_census.h"
#include "common/port_listener.h"
#include "config/device_key.h"
#include "config/setting_defaults.h"
#include "core/key_masks.h"
#include "core/protocol_modes.h"

namespace {

constexpr std::uint32_t kListenMs = 1000;  // at each speed

struct Judged {
    std::uint32_t speed = 0;
    LineVerdict verdict;
    LineCensus census;
};

// The speed at which the line makes most sense: the best share of valid
// frames; on a tie (a pseudo-terminal ignores the speed) the mode's own.
Judged Best(const PortListen& port, const BYTE key[kKeyLength]) {
    Judged best;
    bool have = false;
    for (const auto& heard : port.speeds) {
        LineCensus census = TakeCensus(heard.bytes, key);
        LineVerdict v = Judge(census);
        // The verdict outweighs the share of valid frames: a pad ranks from 3.0 to 4.0, so one
        // with 60% valid frames (3.6) still beats long frames under another key (2.0).
        auto rank = [](const LineVerdict& x) {
            return x.what == LineVerdict::EWhat::Pad                  ? 3.0 + x.count.Fraction()
                   : x.what == LineVerdict::EWhat::LongFramesOtherKey ? 2.0
                   : x.what == LineVerdict::EWhat::Unrecognised       ? 1.0
                                                                      : 0.0;
        };
        const double r = rank(v), b = rank(best.verdict);
        // Ranks within 0.02 count as a tie. A pad at 3.95 loses to one at 3.99, but at 3.98 it is
        // replaced only by one heard at its own mode's default speed. The first speed is taken
        // whatever it brought, so a silent port has a result too. When best.verdict.mode is read,
        // best is a pad as well: any lesser verdict ranks at most 2.0, and the second test has
        // then already passed.
        const bool better = !have || r > b + 0.02 ||
                            (r >= b - 0.02 && v.what == LineVerdict::EWhat::Pad &&
                             heard.speed == DefaultPortSpeed(v.mode) &&
                             best.speed != DefaultPortSpeed(best.verdict.mode));
        if (better) {
            best.speed = heard.speed;
            best.verdict = v;
            best.census = census;
            have = true;
        }
    }
    return best;
}

std::string SpeedList(const std::vector<std::uint32_t>& speeds) {
    std::string out;
    // The last separator is " or ": speeds 9600, 19200 and 38400 give "9600, 19200 or 38400
    // bit/s".
    for (std::size_t i = 0; i < speeds.size(); ++i)
        out += (i ? (i + 1 == speeds.size() ? " or " : ", ") : "") + std::to_string(speeds[i]);
    return out + " bit/s";
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // snprintf cuts longer text at 511 characters and still ends it with a zero. The arguments go
    // through C varargs, so each must have exactly the type its conversion names, and strings must
    // be passed as const char*.
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

int Percent(const FrameCount& count) {
    // Rounds to the nearest whole number: 2 valid of 3 frames give 67. With no completed frames
    // Fraction is 0, and so is this.
    return static_cast<int>(std::lround(100 * count.Fraction()));
}

PortFinding Find(const PortListen& heard, const BYTE key[kKeyLength],
                 const std::vector<std::uint32_t>& speeds) {
    PortFinding f;
    f.port = heard.port;
    const std::string name = heard.port.name + ": ";
    switch (heard.state) {
        // Absent is the state a PortFinding starts with, so only the line needs setting.
        case PortListen::EState::Absent: f.line = name + "absent"; return f;
        case PortListen::EState::Busy:
            f.state = PortFinding::EState::Busy;
            if (heard.lockHeld)
                f.line = name + "busy: another reader of the pad (" +
                         (heard.holder != 0 ? "process " + std::to_string(heard.holder)
                                            : std::string("a process that cannot be told")) +
                         ") holds it";
            else
                f.line = name +
                         "busy: it exists but does not open (another program holds it, or it "
                         "is no serial port)";
            return f;
        case PortListen::EState::Open: break;
    }
    const Judged j = Best(heard, key);
    const LineVerdict& v = j.verdict;
    f.speed = j.speed;
    f.validPercent = Percent(v.count);
    // %u takes an unsigned int, which std::uint32_t need not be on every platform.
    const unsigned speed = static_cast<unsigned>(j.speed);
    switch (v.what) {
        case LineVerdict::EWhat::Silent:
            f.state = PortFinding::EState::Silent;
            // When all speeds are silent, Best keeps the first one it saw, which says nothing
            // about the line. It is dropped here, and the text names all the speeds tried.
            f.speed = 0;
            f.line = name + "silent at " + SpeedList(speeds);
            return f;
        case LineVerdict::EWhat::Unrecognised:
            f.state = PortFinding::EState::NoPadFrames;
            f.line = name + Format(
                                "data but no pad frames (%zu bytes at %u bit/s; at best %.0f%% "
                                "valid %s)",
                                j.census.bytes, speed, 100 * v.count.Fraction(), KindName(v.kind));
            return f;
        case LineVerdict::EWhat::LongFramesOtherKey:
            f.state = PortFinding::EState::OtherKey;
            f.line = name + Format(
                                "long frames at %u bit/s whose checksums fail, plain and with "
                                "the stored device key: a pad that scrambles with another "
                                "key? (inkslab config set-key)",
                                speed);
            return f;
        case LineVerdict::EWhat::Pad: break;
    }
    f.state = PortFinding::EState::Pad;
    f.mode = v.mode;
    f.line = name + Format("protocol mode %d (%s) at %u bit/s: %.0f%% of %zu frames valid", v.mode,
                           KindName(v.kind), speed, 100 * v.count.Fraction(), v.count.frames);
    // The stored key is compared only with a key that the key frames confirmed; until then the
    // line leaves the key out.
    if (v.kind == EFrameKind::Key && j.census.keyConfirmed)
        f.line += std::string("; the pad's key ") +
                  (j.census.keyMatchesStored ? "is" : "differs from") + " the stored device key";
    return f;
}

// COM1..COM32 that the list lacks, but for the one left alone.
std::vector<SystemPort> UnlistedCandidates(const std::vector<SystemPort>& listed, int leaveAlone) {
    std::vector<SystemPort> out;
    for (int n = 1; n <= kUnlistedPortsUpTo; ++n) {
        const bool inList = std::any_of(listed.begin(), listed.end(),
                                        [n](const SystemPort& p) { return p.number == n; });
        // A leaveAlone of 0 excludes nothing, since n starts at 1.
        if (inList || n == leaveAlone) continue;
        // The posix NamedPort gives a port for a COM number without checking that its device
        // exists. The result is therefore a list of candidates, and DetectPads drops those that do
        // not open.
        if (std::optional<SystemPort> port = NamedPort("COM" + std::to_string(n)))
            out.push_back(*port);
    }
    return out;
}

}  // namespace

std::vector<std::uint32_t> DetectionSpeeds() {
    std::vector<std::uint32_t> speeds;
    for (int mode = 0; mode <= 3; ++mode) {
        // Mode numbers without settings are skipped. The speeds stay in mode order, which matters
        // because the listener opens each port at the first one and then steps through the rest.
        if (!ProtocolModeOf(mode).settings) continue;
        const std::uint32_t speed = DefaultPortSpeed(mode);
        if (std::find(speeds.begin(), speeds.end(), speed) == speeds.end()) speeds.push_back(speed);
    }
    return speeds;
}

std::vector<PortFinding> DetectPads(const std::vector<SystemPort>& ports,
                                    const std::function<void(const PortFinding&)>& onPortDone,
                                    const UnlistedPorts& unlisted) {
    // The key the driver would descramble with, read as it reads it.
    BYTE key[kKeyLength];
    LoadDeviceKey(key);
    const std::vector<std::uint32_t> speeds = DetectionSpeeds();
    std::vector<SystemPort> all = ports;
    if (unlisted.search) {
        for (const SystemPort& p : UnlistedCandidates(ports, unlisted.leaveAlone)) all.push_back(p);
    }
    std::vector<PortFinding> findings;
    // Counts the ports as the callback hears them, dropped ones included. With 3 listed ports,
    // calls 0 to 2 are listed and later ones come from the search. This holds because
    // ListenOnPorts reports in the order of the list it was given.
    std::size_t index = 0;
    ListenOnPorts(all, speeds, kListenMs, [&](const PortListen& heard) {
        // An unlisted port that does not open is no port of this system.
        const bool listed = index++ < ports.size();
        if (!listed && heard.state != PortListen::EState::Open) return;
        findings.push_back(Find(heard, key, speeds));
        // The reference is good only during the call, as a later push_back may move the findings.
        if (onPortDone) onPortDone(findings.back());
    });
    return findings;
}
