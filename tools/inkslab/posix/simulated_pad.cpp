/*
 * Runs padsim through a shell pipe and follows its output line by line: the process number, then
 * the device path, then any later messages. Start reads up to the path on the calling thread and
 * then hands the pipe to a reader thread, which keeps the latest line until the output ends. Stop
 * and Wait both go through Collect, which joins that thread before closing the pipe, so the pipe
 * never has two users at once. The mutex guards the last line, and the atomic flag tells other
 * threads that the output has ended.
 */
#include "inkslab/posix/simulated_pad.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// One argument for the shell, taken literally whatever it holds.
std::string Quote(const std::string& arg) {
    // Inside single quotes the shell treats only the quote itself specially, so each one closes
    // the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

bool ReadLine(std::FILE* in, std::string* line) {
    line->clear();
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        if (c == '\n') return true;
        *line += static_cast<char>(c);
    }
    // A last line without a newline still counts. An empty line in the middle returned true above,
    // so false means end of output with nothing read.
    return !line->empty();
}

std::string StatusText(int status) {
    if (status == -1) return "padsim could not be collected";
    if (WIFEXITED(status)) {
        // 127 is the shell's exit code for a command it cannot find.
        if (WEXITSTATUS(status) == 127) {
            return "padsim was not found (build the padsim_cli target, or set INKSLAB_PADSIM)";
        }
        return "padsim ended with exit code " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status))
        return "padsim was ended by signal " + std::to_string(WTERMSIG(status));
    return "padsim ended abnormally";
}

}  // namespace

std::string CSimulatedPad::ProgramPath() {
    if (const char* env = std::getenv("INKSLAB_PADSIM"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = self.parent_path() / "padsim";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return "padsim";
}

std::string CSimulatedPad::CommandLine(const std::string& padsim, const SimulationOptions& o) {
    // The shell says its process number, then becomes padsim (exec), so
    // that number is padsim's. padsim's complaints come on the same pipe.
    std::string cmd = "echo $$; exec " + Quote(padsim);
    cmd += " --mode " + std::to_string(o.mode);
    if (!o.keyHex.empty()) cmd += " --key " + Quote(o.keyHex);
    if (!o.samplesFile.empty()) cmd += " --csv " + Quote(o.samplesFile);
    if (!o.shape.empty()) cmd += " --shape " + Quote(o.shape);
    if (o.repeat != 1) cmd += " --repeat " + std::to_string(o.repeat);
    if (o.rate > 0) cmd += " --rate " + std::to_string(o.rate);
    if (o.fast) cmd += " --fast";
    if (!o.symlink.empty()) cmd += " --symlink " + Quote(o.symlink);
    if (!o.waitFile.empty()) cmd += " --wait-file " + Quote(o.waitFile);
    if (o.delayMs > 0) cmd += " --delay " + std::to_string(o.delayMs);
    // Zero is passed on as a real hold time; only a negative value leaves the choice to padsim.
    if (o.holdMs >= 0) cmd += " --hold " + std::to_string(o.holdMs);
    return cmd + " 2>&1";
}

std::unique_ptr<CSimulatedPad> CSimulatedPad::Start(const SimulationOptions& options,
                                                    std::string* error, bool* usage) {
    *usage = false;
    std::fflush(nullptr);  // the child must not repeat our buffered output
    std::unique_ptr<CSimulatedPad> pad(new CSimulatedPad());
    pad->m_pipe = ::popen(CommandLine(ProgramPath(), options).c_str(), "r");
    if (pad->m_pipe == nullptr) {
        *error = "cannot start padsim";
        return nullptr;
    }
    std::string line;
    // This line comes from the shell's echo, before padsim has started.
    if (ReadLine(pad->m_pipe, &line)) pad->m_pid = std::strtol(line.c_str(), nullptr, 10);
    std::string said;
    while (ReadLine(pad->m_pipe, &line)) {
        if (!line.empty() && line[0] == '/') {
            pad->m_path = line;
            break;
        }
        // Until a path arrives, the latest line is kept as the likely reason for a failure.
        said = line;
    }
    if (pad->m_path.empty()) {
        int status = ::pclose(pad->m_pipe);
        // Cleared so that the destructor does not close the pipe a second time.
        pad->m_pipe = nullptr;
        *usage = WIFEXITED(status) && WEXITSTATUS(status) == 2;
        // padsim's own pointer to its --help means little to our users.
        const std::string suffix = " (see padsim --help)";
        if (said.size() > suffix.size() &&
            said.compare(said.size() - suffix.size(), suffix.size(), suffix) == 0) {
            said.resize(said.size() - suffix.size());
        }
        const bool notFound = WIFEXITED(status) && WEXITSTATUS(status) == 127;
        *error = said.empty() || notFound ? StatusText(status) : said;
        return nullptr;
    }
    // The thread keeps a raw pointer. That works because the object stays at its heap address when
    // the unique_ptr is moved to the caller.
    pad->m_reader = std::thread(&CSimulatedPad::ReadOutput, pad.get());
    return pad;
}

CSimulatedPad::~CSimulatedPad() {
    if (m_pipe != nullptr) Collect(true);
}

void CSimulatedPad::ReadOutput() {
    std::string line;
    while (ReadLine(m_pipe, &line)) {
        std::lock_guard<std::mutex> g(m_mutex);
        m_lastLine = line;
    }
    m_finished = true;
}

std::string CSimulatedPad::Stop() { return Collect(true); }
std::string CSimulatedPad::Wait() { return Collect(false); }

std::string CSimulatedPad::Collect(bool terminate) {
    // Already collected: a Stop after Wait, or the destructor after either, does nothing.
    if (m_pipe == nullptr) return {};
    if (terminate && !m_finished && m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        // After our own signal any exit status counts as success, so being ended by SIGTERM is not
        // reported as a failure.
        m_stopped = true;
    }
    // The reader ends at end of output, so this is where Wait spends its time. pclose must come
    // after it, as it frees the stream being read.
    if (m_reader.joinable()) m_reader.join();
    int status = ::pclose(m_pipe);
    m_pipe = nullptr;
    if (m_stopped || (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)) return {};
    std::lock_guard<std::mutex> g(m_mutex);
    return m_lastLine.empty() ? StatusText(status) : m_lastLine;
}
