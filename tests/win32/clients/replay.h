// What every replay client shares. A replay client does, call for call, what
// one widely used Wintab application does at start-up and with each packet,
// and writes what it drew to a result file that replay.py checks:
//   RECT x0 y0 x1 y1    the rectangle its points must lie in
//   POINT x y p         a pen-down point, screen orientation (Y down), p the
//                       pressure as the application computes it
//   UP                  the stroke ended
//   NOTE text           something worth knowing, for the reader
//   STOP stage reason   where the application gives up (exit code 3)
//   DONE                it ran to the end (exit code 0)
// usage: CLIENT --result FILE --sync DIR [--install DLL] [--set NAME=TEXT]...
//               [ARGUMENT]...
// --install copies the DLL into the system folder first, as an installer
// does (the applications that load it only from there find it). The client
// makes DIR/open once its context is open and ends when DIR/done exists and
// no message came for a while.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "message_window.h"
#include "settings_store.h"
#include "wintab/wintab.h"

// The vocabulary has no Windows header behind it.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

namespace replay {

struct Options {
    std::string result;
    std::string sync;
    std::string install;
    std::vector<e2e::Setting> settings;
    std::vector<std::string> arguments;  // the application's own
};

class CReplay {
public:
    using Handler = CMessageWindow::Handler;

    CReplay(int argc, char** argv);
    ~CReplay();
    CReplay(const CReplay&) = delete;
    CReplay& operator=(const CReplay&) = delete;

    const Options& Args() const { return m_options; }
    bool HasArgument(const std::string& a) const;

    // Stores the settings, then loads the library (the driver reads its
    // settings at load). A library that does not load is a STOP at "load".
    void Load(const std::string& path);
    // The system folder's Wintab32.dll, where Qt and GTK look.
    static std::string SystemLibrary();
    void* Find(const char* name) const;
    // An entry point the application cannot do without: missing is a STOP
    // at "resolve".
    template <class F>
    F Need(const char* name) {
        void* p = Find(name);
        if (p == nullptr) Stop("resolve", std::string(name) + " is not exported");
        return reinterpret_cast<F>(p);
    }

    HWND Window() const;
    void OnMessage(Handler handler) { m_handler = std::move(handler); }
    // Whether the harness has said it is done (the pad has finished).
    bool HarnessDone() const;
    // While Run delivers messages, tick runs about every periodMs (an
    // application's timer or focus changes).
    void Every(std::uint32_t periodMs, std::function<void()> tick) {
        m_tickMs = periodMs;
        m_tick = std::move(tick);
    }

    void Rect(double x0, double y0, double x1, double y1);
    void Point(double x, double y, double pressure);
    void PenUp();
    void Note(const std::string& text);
    // Makes the sync file NAME, which the harness waits for.
    void Signal(const std::string& name);
    [[noreturn]] void Stop(const std::string& stage, const std::string& why);

    // Says the context is open, then delivers messages until the harness is
    // done and the line has been quiet.
    void Run();
    [[noreturn]] void Finish();

private:
    void Line(const std::string& text);
    bool Save() const;

    Options m_options;
    Handler m_handler;
    std::function<void()> m_tick;
    std::uint32_t m_tickMs = 0;
    CMessageWindow m_window;
    void* m_module = nullptr;
    std::string m_text;
    std::uint32_t m_lastMessageMs = 0;
};

}  // namespace replay
