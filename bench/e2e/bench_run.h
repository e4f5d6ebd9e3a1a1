// The runs of the end-to-end benchmark and what each gives back. The same
// runs are made natively (the driver in this process) and under Wine (the
// real wintab32.dll in a Win32 client); both fill the same outcome records,
// which are judged and printed by the same code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expected_packets.h"
#include "figures.h"
#include "frame_encoder.h"

// The settings the runs load: the defaults of every protocol mode.
constexpr std::int32_t kDefaultSumLen = 4;
constexpr std::int32_t kDefaultThreshold = 5;

// The layout the client asks for (the capture layout).
struct ClientPacket {
    std::uint64_t arrivalNs = 0;  // the client's window got WT_PACKET
    std::int32_t pkX = 0;
    std::int32_t pkY = 0;
    std::uint32_t pressure = 0;
    std::uint64_t callNs = 0;  // time inside WTPacketsGet for it
};

struct StreamPlan {
    std::string name;
    int mode = 1;
    std::uint32_t speed = 115200;
    std::size_t frames = 0;
    std::uint64_t periodNs = 0;  // 0: as fast as the driver drains the line
    bool latency = true;         // meaningful only when paced
    double usbLatencyMs = 0;     // > 0: through a USB serial adapter with this latency timer
};

struct StreamOutcome {
    std::string error;  // empty when the run worked
    long rangeInX = 0;  // the context's input ranges (output = input)
    long rangeInY = 0;
    std::vector<std::uint64_t> writeNs;
    std::vector<ClientPacket> packets;
    ThreadCounters workerBefore, workerAfter;
    std::uint64_t windowStartNs = 0, windowEndNs = 0;
    const char* callClock = "CPU";  // what callNs measures
    // Under Wine: CPU of the prefix's wineserver over the window, which
    // serves the driver's serial reads and messages and the client alike.
    long long serverCpuNs = -1;
    // Under Wine, whole processes over the window: every client (the
    // measured one and its peers) and the pad service (-1: none ran).
    int clients = 1;
    long long clientsCpuNs = -1;
    // Of that, the clients' main threads: the application's message loop,
    // its WTPacketsGet calls and the benchmark's own handshake; the rest is
    // the DLL's threads (the worker in-process, else the receiving thread).
    long long clientsMainCpuNs = -1;
    long long serviceCpuNs = -1;
    // The measured client's wake-ups over the window (voluntary and
    // involuntary switches): the whole process, and its main thread.
    long long clientSwitches = -1;
    long long clientMainSwitches = -1;
    long long clientMainCpuNs = -1;  // the measured client's main thread
};

// What a stream run's row said, for runs that set two rows side by side.
struct StreamFigures {
    bool valid = false;
    double p99Us = -1;
    double clientsCpuMsPerS = -1;       // every client process, whole
    double mainCpuMsPerS = -1;          // their main threads
    double measuredMainCpuMsPerS = -1;  // the measured client's main thread
    double serviceCpuMsPerS = 0;        // the pad service's process (0: none ran)
    double clientWakeupsPerS = -1;      // the measured client, whole
    double mainWakeupsPerS = -1;        // its main thread
};

struct IdleOutcome {
    std::string error;
    double seconds = 0;
    ThreadCounters before, after;
    long readPasses = -1;        // one-byte reads in the window, where they can be counted
    long long serverCpuNs = -1;  // as in StreamOutcome
};

// The client lets the queue fill (it counts WT_PACKET but fetches nothing)
// and then drains it with WTPacketsGet, 64 packets a call.
struct DrainOutcome {
    std::string error;
    long packets = 0;  // taken by the drain
    long expected = 0;
    double seconds = 0;  // the drain's time
};
constexpr std::size_t kDrainFrames = 5000;  // below Windows' 10,000 posted messages
constexpr int kDrainBatch = 64;

// The port open and silent with a context enabled, then disabled: how long
// until the port closes, and what the reader (the pad service's process, or
// the in-process worker thread) does in each state.
struct LingerOutcome {
    std::string error;
    bool throughService = false;
    double openSeconds = 0, closedSeconds = 0;
    ThreadCounters open0, open1, closed0, closed1;
    long long serverOpenCpuNs = -1, serverClosedCpuNs = -1;
    double closeMs = -1;  // from the disable's return to the port's close
};

// Two clients through the service: the top one gets a stroke; the other
// is then raised (its context disabled and enabled again, which puts it on
// top) and gets the next stroke, which starts as soon as the raise is seen.
struct RoutingOutcome {
    std::string error;
    long expected = 0, firstStroke = 0;  // packets in all; of the first stroke and the lift
    long topGot = 0, raisedGot = 0;
    bool wholeStrokes = false;        // each got exactly its stroke, in order
    double raiseToPenDownMs = -1;     // the raise's return to the pen-down frame's write
    double raiseToFirstPointMs = -1;  // ... to the raised client's first WT_PACKET
    double firstPointLatencyUs = -1;  // that packet's completing header to its WT_PACKET
};

struct CallTimes {
    std::string error;
    std::vector<double> openMs, readyMs, disableMs, enableMs, closeMs;
};

// Device coordinates of the packets, from the capture layout with output
// extents equal to the input ranges: pkX = x + rangeX/2, pkY = rangeY - (y + rangeY/2).
std::int32_t DeviceX(const StreamOutcome& o, const ClientPacket& p);
std::int32_t DeviceY(const StreamOutcome& o, const ClientPacket& p);

// seconds: length of each paced stream (the smoke run takes a quarter second).
std::vector<StreamPlan> StreamPlans(bool smoke, double seconds = 10.0);

// Prints one row per run; false when a run failed or lost, doubled or
// changed a packet.
bool ReportStream(const StreamPlan& plan, const std::vector<padsim::EncodedFrame>& frames,
                  const std::vector<ExpectedPacket>& expected, const StreamOutcome& o,
                  StreamFigures* figures = nullptr);
bool ReportIdle(const IdleOutcome& o, const char* how);
bool ReportCalls(const CallTimes& t);
bool ReportDrain(const DrainOutcome& d);
bool ReportLinger(const LingerOutcome& o);
bool ReportRouting(const RoutingOutcome& o);
void PrintHeader(const char* where);
// Also writes each stream run's packets (latency, call time) as NAME.csv there.
void SetDumpDir(const std::string& dir);

padsim::EFrameKind KindOf(int mode);
std::vector<padsim::EncodedFrame> FramesFor(const StreamPlan& plan);
// What the driver should queue for a plan's frames (its mode, the default settings).
std::vector<ExpectedPacket> ExpectedFor(const StreamPlan& plan,
                                        const std::vector<padsim::EncodedFrame>& frames);

// The stream and drain runs take the number of packets they should see
// (ExpectedFor's size), worked out once per plan.

// Native runs (the driver in this process).
StreamOutcome RunNativeStream(const StreamPlan& plan,
                              const std::vector<padsim::EncodedFrame>& frames,
                              std::size_t expected);
IdleOutcome RunNativeIdle(double seconds);
DrainOutcome RunNativeDrain(const std::vector<padsim::EncodedFrame>& frames, std::size_t expected);
CallTimes RunNativeCalls(int cycles);

// Runs under Wine: the client program and a prefix of its own.
struct WineSetup {
    std::string client;  // e2e_bench_client.exe, beside wintab32.dll
    std::string prefix;
    std::string work;
    int com = 9;
    // The clients store these on every run: Compatibility, and PadService
    // on or off. Through the service inkslab-pad.exe must lie beside the
    // DLL and the profile be other than classic; otherwise the driver reads
    // in-process. Under auto the client calls only A entry points: its
    // contexts are classic.
    std::string compatibility = "auto";
    bool service = false;
    // Clients with an enabled context each, through the service; the
    // measured one opens last, on top, and gets every stroke.
    int clients = 1;
};
bool PrepareWine(const WineSetup& w, std::string* error);
StreamOutcome RunWineStream(const WineSetup& w, const StreamPlan& plan,
                            const std::vector<padsim::EncodedFrame>& frames, std::size_t expected);
IdleOutcome RunWineIdle(const WineSetup& w, double seconds);
DrainOutcome RunWineDrain(const WineSetup& w, const std::vector<padsim::EncodedFrame>& frames,
                          std::size_t expected);
CallTimes RunWineCalls(const WineSetup& w, int cycles);
LingerOutcome RunWineLinger(const WineSetup& w, double seconds);
// Through the service (w.service), two clients: strokes of strokeFrames
// frames around liftFrames frames of a lifted pen.
RoutingOutcome RunWineRouting(const WineSetup& w, const StreamPlan& plan, std::size_t strokeFrames,
                              std::size_t liftFrames);
void StopWine(const WineSetup& w);
