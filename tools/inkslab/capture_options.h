// What both platforms' capture commands share: the options, the stop rules
// and the end (files written, summary printed). The session itself, the
// driver and its window, is each platform's own (posix/, win32/).
#pragma once

#include <optional>
#include <string>

#include "common/signature_writer.h"
#include "common/stroke_recorder.h"
#include "inkslab/capture_status.h"

constexpr const char kCaptureName[] = "inkslab capture";

struct CaptureOptions {
    std::string port;
    bool simulate = false;
    std::string samplesFile;
    std::string shape;
    std::optional<double> seconds;
    long strokeLimit = 0;    // 0: none
    double idleSeconds = 0;  // 0: never
    std::string svgPath = "signature.svg";
    std::string csvPath = "signature.csv";
    long width = 2000;
    bool quiet = false;
    std::optional<std::string> registry;
    std::string readyPath;
};

// The capture session, each platform's own; its exit code.
int RunCapture(const CaptureOptions& o);
// The command's one-line description in the tool's list, each platform's own.
extern const char kCaptureDescription[];

// 0: parsed; 1: --help printed; otherwise the exit code of a usage error.
int ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* o);
// One line on standard error pointing at --help; the usage exit code.
int CaptureUsage(const std::string& message);
// Ends the status line, then one line on standard error; returns code.
int CaptureFail(CStatusLine& status, const std::string& message, int code = 1);

// Why the capture stops now ("time limit", "stroke count", "pen at rest"),
// or null while it goes on. The clock decides against the deadline.
const char* CaptureStopReason(const CaptureOptions& o, const CStrokeRecorder& recorder,
                              CaptureClock::time_point now, CaptureClock::time_point end,
                              CaptureClock::time_point lastPacket);
// The time limit: --seconds, else 30 s (120 s with a simulated pad).
double CaptureSeconds(const CaptureOptions& o);

// After WTClose: writes the SVG and CSV and prints the summary. Exit code 0,
// or 1 when nothing was captured or a file could not be written.
int FinishCapture(const CaptureOptions& o, CStatusLine& status, const CStrokeRecorder& recorder,
                  const OutputRect& rect, const std::string& stopReason,
                  CaptureClock::time_point start, CaptureClock::time_point stopped, int mode);
