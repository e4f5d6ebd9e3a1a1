// CPadLine: the simulated pad's end of a new pseudo-terminal. The driver
// opens the other end (the slave) as its COM port; frames go out paced and
// the time of every frame's write is kept, so that the latency of each
// packet can be taken from the header that completed its frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame_encoder.h"

// The one clock of every figure: CLOCK_MONOTONIC_RAW in nanoseconds. Wine's
// QueryPerformanceCounter counts the same clock in 100 ns units, so a Win32
// client's readings compare directly with the pad's.
std::uint64_t RawNowNs();
// Sleeps until the raw clock reaches dueNs (the last stretch is spun).
void SleepUntilNs(std::uint64_t dueNs);

class CPadLine {
public:
    CPadLine() = default;
    ~CPadLine();
    CPadLine(const CPadLine&) = delete;
    CPadLine& operator=(const CPadLine&) = delete;

    // Creates the pseudo-terminal; its slave stays open here, raw, so that
    // the line keeps its settings while the driver opens and closes it.
    bool Open(std::string* error);
    const std::string& SlavePath() const { return m_slavePath; }

    // Writes frame i, in one write, at start + i * periodNs (periodNs 0: as
    // fast as the reader drains the line). writeNs[i] is the time just
    // before frame i's write; its first byte is the header that completes
    // frame i - 1. With usbLatencyMs > 0 (and a period) the frames reach a
    // USB serial adapter at those times, and the line gets the adapter's
    // packets (padsim --usb); writeNs[i] is then the time of the packet
    // that carries frame i's header.
    bool Stream(const std::vector<padsim::EncodedFrame>& frames, std::uint64_t periodNs,
                std::vector<std::uint64_t>* writeNs, std::string* error, double usbLatencyMs = 0);

private:
    bool Write(const std::uint8_t* p, std::size_t n, std::string* error);
    bool StreamUsb(const std::vector<padsim::EncodedFrame>& frames, std::uint64_t periodNs,
                   std::vector<std::uint64_t>* writeNs, std::string* error, double latencyMs);

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// Frames for a benchmark stroke: the pen presses throughout and moves in
// small steps, so that every frame passes the pressure and speed gates and
// becomes one packet. xSpan and ySpan bound the device coordinates.
// Frames liftFrom..liftTo - 1 have the pen lifted (no pressure), which
// ends the stroke before them; the one after them starts the next.
std::vector<padsim::EncodedFrame> BenchFrames(padsim::EFrameKind kind, std::size_t count, int xSpan,
                                              int ySpan, std::size_t liftFrom = 0,
                                              std::size_t liftTo = 0);
