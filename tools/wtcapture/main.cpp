// wtcapture: captures a signature through a Wintab library and writes it as
// SVG and CSV. It is also an example of a Wintab application: it loads
// wintab32.dll at run time, opens a context from the default context, and
// fetches one packet for every WT_PACKET message.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/capture_context.h"
#include "common/capture_packet.h"
#include "common/command_line.h"
#include "common/signature_writer.h"
#include "common/stroke_recorder.h"
#include "message_window.h"
#include "win32_host.h"
#include "wintab_library.h"

namespace {

// The initial values hold for every option left off the command line. The help texts in
// ParseOptions repeat them in words, so a changed default must be changed there too.
struct Options {
    std::string svgPath = "signature.svg";
    std::string csvPath = "signature.csv";
    std::string dllPath = "wintab32.dll";
    std::string readyPath;
    double seconds = 30;     // 0: no time limit
    long strokes = 0;        // 0: no stroke limit
    double idleSeconds = 0;  // 0: do not stop when the pen rests
    long width = 2000;
    bool quiet = false;
};

// The options, each declared once with its check; --help is made from them.
// -1 when the line is good, else the exit status.
int ParseOptions(int argc, char** argv, Options* o) {
    tools::CCommandLine line("wtcapture", "wtcapture [options]",
                             "Captures pen input through the Wintab library and writes it as SVG "
                             "and CSV.\n"
                             "It stops after the time limit, after the number of strokes, after "
                             "the pen\n"
                             "has rested for the idle time, or when a key is pressed, whichever "
                             "comes first.");
    line.Text("--svg", &o->svgPath, "FILE",
              "SVG output, stroke width from pressure (default signature.svg)");
    line.Text("--csv", &o->csvPath, "FILE",
              "CSV output: time,x,y,pressure,buttons per packet\n(default signature.csv)");
    line.Number("--seconds", &o->seconds, 0, 86400, "S",
                "time limit in seconds, 0 for none (default 30)");
    line.Whole("--strokes", &o->strokes, 0, 1000000, "N",
               "stop after N strokes, 0 for no limit (default 0)");
    line.Number("--idle", &o->idleSeconds, 0, 86400, "S",
                "stop once the pen has been up for S seconds after at\n"
                "least one stroke, 0 for never (default 0)");
    line.Whole("--width", &o->width, 16, 100000, "W",
               "width of the output rectangle; its height follows the\n"
               "tablet's aspect ratio (default 2000)");
    line.Text("--dll", &o->dllPath, "PATH",
              "Wintab library to load (default wintab32.dll, found by\n"
              "the DLL search order: the program's folder first)");
    line.Text("--ready", &o->readyPath, "FILE",
              "create FILE once the context is open (for scripts that\n"
              "start the pen only then)");
    line.Flag("--quiet", &o->quiet, "no live status line");
    line.Footer(
        "Exit status: 0 captured and written, 1 the library, context or output\n"
        "failed, 2 bad usage.");
    return line.Parse(argc, argv);
}

// Returns the exit status instead of exiting, so that main's return still runs the destructors of
// its locals.
int Fail(const std::string& message) {
    std::fprintf(stderr, "wtcapture: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Status 0 ends the program as well; only the negative result goes on to capture.
    if (const int rc = ParseOptions(argc, argv, &options); rc >= 0) return rc;

    CWintabLibrary wintab;
    if (!wintab.Load(options.dllPath)) {
        return Fail(wintab.Error());
    }
    std::string id = wintab.Identification();
    if (!options.quiet) {
        std::printf("wtcapture: Wintab library \"%s\"\n", id.empty() ? "(no name)" : id.c_str());
    }

    // Start from the library's default context and ask for our packet
    // layout and our own output rectangle.
    LOGCONTEXTA context = {};
    // Info returns the number of bytes it gave, so this refuses both a missing context and a
    // structure of another size.
    if (wintab.Info(WTI_DEFCONTEXT, 0, &context) != sizeof(LOGCONTEXTA)) {
        return Fail("the library gives no default context");
    }
    if (context.lcInExtX <= context.lcInOrgX || context.lcInExtY <= context.lcInOrgY) {
        return Fail("the default context has an empty input area");
    }
    // Changes the context in place, so it must come before Open. The rectangle it returns is
    // needed again for the SVG after the capture.
    const OutputRect rect =
        SetUpCaptureContext(&context, "wtcapture", static_cast<LONG>(options.width));

    // A zero message base stands for the default base WT_DEFBASE.
    const UINT base = context.lcMsgBase != 0 ? context.lcMsgBase : WT_DEFBASE;
    CStrokeRecorder recorder;
    // The handler below captures this by reference. It stays null until Open returns, so a packet
    // message that arrives during Open fetches nothing.
    HCTX open = nullptr;
    std::uint32_t lastPacketMs = 0;
    auto onMessage = [&](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) {
        // Wintab messages keep fixed offsets from their base. With a base of 0x8000, packets
        // arrive as 0x8000 and proximity as 0x8005.
        if (msg == base + (WT_PACKET - WT_DEFBASE)) {
            CapturePacket packet;
            // Fetching a single packet per message keeps packets and proximity changes in the
            // order they were sent; emptying the queue here could record packets ahead of a
            // proximity message that came before them.
            if (open != nullptr && wintab.PacketsGet(open, 1, &packet) == 1) {
                recorder.AddPacket(packet);
                lastPacketMs = host::NowMs();
            }
        } else if (msg == base + (WT_PROXIMITY - WT_DEFBASE)) {
            recorder.OnProximity(lParam);
        }
    };
    // The window must exist before the context is opened, because Open takes its handle as the
    // receiver of the messages.
    CMessageWindow window(onMessage);
    if (!window.Create()) {
        return Fail(window.Error());
    }

    open = wintab.Open(window.Handle(), &context, 1);
    if (open == nullptr) {
        return Fail("the library did not open a context");
    }
    if (!options.readyPath.empty() && !WriteFileText(options.readyPath, "open\n")) {
        wintab.Close(open);
        return Fail("cannot write " + options.readyPath);
    }

    // On a console the status line is redrawn in place; into a file or a
    // pipe it goes as a line every few seconds.
    const bool console = host::StdoutIsConsole();
    const std::uint32_t statusMs = console ? 500 : 2000;
    const std::uint32_t start = host::NowMs();
    std::uint32_t lastStatus = start;
    std::size_t packetsAtStatus = 0;
    // Stands unless the test below replaces it: when PumpUntil runs out of time, no other reason
    // has been set.
    const char* reason = "time limit";
    // The stop test for PumpUntil, which also prints the status line on its way. The stop
    // conditions are tried in order, so a stroke count reached together with a key press is
    // reported as the stroke count.
    auto finished = [&]() {
        const std::uint32_t now = host::NowMs();
        if (!options.quiet && now - lastStatus >= statusMs) {
            const std::size_t n = recorder.Packets().size();
            // The rate covers only the time since the last status line: 50 new packets in 500 ms
            // give 100 packets/s. The divisor is at least statusMs here, so it is never zero.
            const double rate =
                static_cast<double>(n - packetsAtStatus) * 1000.0 / (now - lastStatus);
            std::printf("%s  %6.0f packets/s   %4zu packets   %3zu strokes   pen %-4s%s",
                        console ? "\r" : "", rate, n, recorder.FinishedStrokes(),
                        recorder.PenDown() ? "down" : "up", console ? " " : "\n");
            std::fflush(stdout);
            lastStatus = now;
            packetsAtStatus = n;
        }
        // Only finished strokes count, so the last one wanted is not cut off while the pen is
        // still down.
        if (options.strokes > 0 &&
            recorder.FinishedStrokes() >= static_cast<std::size_t>(options.strokes)) {
            reason = "stroke count";
            return true;
        }
        // The wait runs from the last packet fetched; 1.5 idle seconds mean 1500 ms. Asking for a
        // finished stroke first keeps the starting value 0 of lastPacketMs from looking like a
        // long rest.
        if (options.idleSeconds > 0 && recorder.FinishedStrokes() > 0 && !recorder.PenDown() &&
            now - lastPacketMs >= options.idleSeconds * 1000) {
            reason = "pen at rest";
            return true;
        }
        if (host::ConsoleKeyPressed()) {
            reason = "key press";
            return true;
        }
        return false;
    };
    // No limit becomes 0xFFFFFFF0 ms, about 49.7 days. The longest limit accepted, 86400 s, is
    // 86400000 ms and fits in 32 bits.
    const double limitMs = options.seconds > 0 ? options.seconds * 1000 : 0xFFFFFFF0u;
    window.PumpUntil(finished, static_cast<std::uint32_t>(limitMs), 20);

    // Packets still queued belong to the capture; WTClose discards them.
    CapturePacket packet;
    while (wintab.PacketsGet(open, 1, &packet) == 1) {
        recorder.AddPacket(packet);
    }
    wintab.Close(open);
    window.PumpPending();

    const auto& packets = recorder.Packets();
    const auto strokes = recorder.Strokes();
    if (!options.quiet && console) {
        // The status line was left without a line end, so the summary would otherwise be printed
        // over it or after it.
        std::printf("\n");
    }
    // The SVG is written first and stays on disk when the CSV then fails.
    if (!WriteFileText(options.svgPath, SignatureSvg(strokes, rect, recorder.MaxPressure()))) {
        return Fail("cannot write " + options.svgPath);
    }
    if (!WriteFileText(options.csvPath, SignatureCsv(packets))) {
        return Fail("cannot write " + options.csvPath);
    }
    // Measured by the packets' own times in milliseconds, not by how long the program ran. Fewer
    // than two packets span no time and give 0.
    double seconds =
        packets.size() > 1 ? (packets.back().pkTime - packets.front().pkTime) / 1000.0 : 0.0;
    std::printf("wtcapture: stopped on %s: %zu packets, %zu strokes, %.2f s of pen data", reason,
                packets.size(), strokes.size(), seconds);
    // Guards the division when the span is zero, as for a single packet. With 400 packets over
    // 2000 ms the span is 2 s and the line ends in 200 packets/s.
    if (seconds > 0) {
        std::printf(", %.0f packets/s", static_cast<double>(packets.size()) / seconds);
    }
    std::printf("\n");
    return 0;
}
