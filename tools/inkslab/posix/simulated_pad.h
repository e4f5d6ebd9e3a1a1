// CSimulatedPad: the pad simulator (the padsim program, which owns the
// pseudo-terminal and the pacing) run as a child process for inkslab capture
// and inkslab simulate. padsim prints the pseudo-terminal's path first; the
// pad has finished when padsim has sent everything and ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimulationOptions {
    int mode = 0;             // protocol mode: chooses the frames
    std::string keyHex;       // unmasked device key, 10 hex digits (modes 0, 3)
    std::string samplesFile;  // CSV of samples instead of the signature
    std::string shape;        // a generated shape instead of the signature
    int repeat = 1;
    long rate = 0;         // frames per second; 0: the pad's rate
    bool fast = false;     // as fast as the line allows
    std::string symlink;   // also link this path to the pty's slave
    std::string waitFile;  // stream once this file exists ...
    long delayMs = 0;      // ... and this much later
    long holdMs = -1;      // keep the line open after the stream; -1: padsim's default
};

class CSimulatedPad {
public:
    // Starts padsim and waits for the pseudo-terminal's path. On failure:
    // null, a one-line reason, and *usage set when padsim refused the
    // options (bad input rather than a broken environment).
    static std::unique_ptr<CSimulatedPad> Start(const SimulationOptions& options,
                                                std::string* error, bool* usage);
    ~CSimulatedPad();
    CSimulatedPad(const CSimulatedPad&) = delete;
    CSimulatedPad& operator=(const CSimulatedPad&) = delete;

    const std::string& DevicePath() const { return m_path; }
    long Pid() const { return m_pid; }
    // padsim has ended (everything sent, or it failed).
    bool Finished() const { return m_finished.load(); }
    // Ends padsim if it still runs and collects it. Empty when it ended
    // well or was stopped here; else what went wrong, in one line.
    std::string Stop();
    // Waits for padsim to end by itself (or by Ctrl-C); as Stop.
    std::string Wait();

    // The command that Start runs (for tests of the quoting).
    static std::string CommandLine(const std::string& padsim, const SimulationOptions& options);
    // The padsim program: $INKSLAB_PADSIM, else beside this program, else
    // padsim on the PATH.
    static std::string ProgramPath();

private:
    CSimulatedPad() = default;
    void ReadOutput();
    std::string Collect(bool terminate);

    std::FILE* m_pipe = nullptr;
    long m_pid = 0;
    std::string m_path;
    std::thread m_reader;
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::string m_lastLine;  // padsim's last words after the path
    bool m_stopped = false;
};
