#include "replay.h"

#include <cstdio>
#include <cstdlib>

#include "win32_host.h"

namespace replay {

namespace {

constexpr std::uint32_t kRunLimitMs = 90000;
constexpr std::uint32_t kQuietMs = 800;

// Exit code 2 marks a set-up or file problem, apart from the 3 of Stop. Lines gathered so far are
// not saved.
[[noreturn]] void Usage(const std::string& why) {
    std::fprintf(stderr, "replay client: %s\n", why.c_str());
    std::exit(2);
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

}  // namespace

CReplay::CReplay(int argc, char** argv)
    : m_window([this](std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
          // Stamped even when no handler is set, since Run measures the quiet time from it.
          m_lastMessageMs = host::NowMs();
          if (m_handler) m_handler(msg, w, l);
      }) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the value, so the loop does not read it again as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--result") {
            m_options.result = value();
        } else if (arg == "--sync") {
            m_options.sync = value();
        } else if (arg == "--install") {
            m_options.install = value();
        } else if (arg == "--set") {
            const std::string setting = value();
            // Splits at the first equals sign: A=B=C gives the name A and the text B=C. An empty
            // text is accepted, an empty name is not.
            const auto eq = setting.find('=');
            if (eq == std::string::npos || eq == 0) Usage("--set takes NAME=TEXT");
            m_options.settings.push_back({setting.substr(0, eq), setting.substr(eq + 1), {}});
        } else {
            m_options.arguments.push_back(arg);
        }
    }
    if (m_options.result.empty() || m_options.sync.empty()) Usage("--result and --sync are needed");
    if (!m_window.Create()) Usage(m_window.Error());
}

CReplay::~CReplay() { host::UnloadModule(m_module); }

bool CReplay::HasArgument(const std::string& a) const {
    for (const std::string& x : m_options.arguments)
        if (x == a) return true;
    return false;
}

std::string CReplay::SystemLibrary() { return host::SystemDirectory() + "\\Wintab32.dll"; }

void CReplay::Load(const std::string& path) {
    if (!m_options.install.empty() && !host::CopyFileOver(m_options.install, SystemLibrary()))
        Usage("cannot install " + m_options.install + " as " + SystemLibrary() + ": " +
              host::LastErrorText());
    // Other clients of the prefix must not change the settings between the
    // store and the load, which reads them.
    e2e::LockSettings();
    // The lock is held across both the store and the load, and the failure path releases it before
    // exiting.
    std::string error;
    if (!e2e::StoreSettings(m_options.settings, error)) {
        e2e::UnlockSettings();
        Usage("cannot store the settings: " + error);
    }
    m_module = host::LoadModule(path);
    e2e::UnlockSettings();
    if (m_module == nullptr) Stop("load", path + " does not load: " + host::LastErrorText());
    Note("loaded " + path);
}

void* CReplay::Find(const char* name) const { return host::FindEntryPoint(m_module, name); }

HWND CReplay::Window() const { return m_window.Handle(); }

void CReplay::Rect(double x0, double y0, double x1, double y1) {
    Line("RECT " + Number(x0) + " " + Number(y0) + " " + Number(x1) + " " + Number(y1));
}

void CReplay::Point(double x, double y, double pressure) {
    Line("POINT " + Number(x) + " " + Number(y) + " " + Number(pressure));
}

void CReplay::PenUp() { Line("UP"); }

void CReplay::Note(const std::string& text) { Line("NOTE " + text); }

void CReplay::Signal(const std::string& name) {
    if (!host::WriteTextFile(m_options.sync + "\\" + name, ""))
        Usage("cannot write to " + m_options.sync);
}

// Saves before exiting, so the result file keeps the lines that led up to the stop.
void CReplay::Stop(const std::string& stage, const std::string& why) {
    Line("STOP " + stage + " " + why);
    if (!Save()) std::fprintf(stderr, "replay client: cannot write %s\n", m_options.result.c_str());
    std::fprintf(stderr, "replay client: stops at %s: %s\n", stage.c_str(), why.c_str());
    std::exit(3);
}

void CReplay::Run() {
    Signal("open");
    const std::string done = m_options.sync + "\\done";
    m_lastMessageMs = host::NowMs();
    std::uint32_t lastTick = host::NowMs();
    const bool ended = m_window.PumpUntil(
        [&] {
            if (m_tick && host::NowMs() - lastTick >= m_tickMs) {
                lastTick = host::NowMs();
                m_tick();
            }
            return host::FileExists(done) && host::NowMs() - m_lastMessageMs > kQuietMs;
        },
        kRunLimitMs);
    if (!ended) Note("the harness never said it was done");
}

bool CReplay::HarnessDone() const { return host::FileExists(m_options.sync + "\\done"); }

void CReplay::Finish() {
    Line("DONE");
    if (!Save()) Usage("cannot write " + m_options.result);
    std::exit(0);
}

void CReplay::Line(const std::string& text) {
    m_text += text;
    m_text += '\n';
}

bool CReplay::Save() const { return host::WriteTextFile(m_options.result, m_text); }

}  // namespace replay
