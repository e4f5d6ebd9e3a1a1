// A point source that plays a script instead of reading a pad: what the
// service's tests and proofs run when no pad is wanted. The script is a text,
// one step a line: "point X Y PRESSURE" (a pressure of 0 ends the stroke),
// "wait MS", "await PATH" (until that file exists: a test lets the pad draw
// once its clients are in place), "gone", "back"; '#' starts a comment. It
// plays once, from the first Run.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/point_source.h"
#include "platform/platform.h"

struct ScriptStep {
    enum class EKind { kPoint, kWait, kAwait, kGone, kBack } kind;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t pressure = 0;
    std::uint32_t waitMs = 0;
    std::string path;  // kAwait
};

// Reads a script; false with a message naming the line when it is not one.
bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error);

class CScriptedSource : public IPointSource {
public:
    explicit CScriptedSource(std::vector<ScriptStep> steps);
    ~CScriptedSource() override;

    EStart Start(IPointSink* sink) override;
    bool Started() override { return m_thread != nullptr; }
    void Run() override;
    void Stop(std::uint32_t lingerMs) override;
    void End() override;

    int RunCalls() const { return m_runCalls.load(); }
    int StopCalls() const { return m_stopCalls.load(); }
    bool Played() const { return m_played.load(); }

private:
    static unsigned ThreadMain(void* self);
    void Play();

    std::vector<ScriptStep> m_steps;
    IPointSink* m_sink = nullptr;
    platform::Thread m_thread = nullptr;
    platform::Event m_runEvent = nullptr;
    platform::Event m_endEvent = nullptr;
    std::atomic<int> m_runCalls{0};
    std::atomic<int> m_stopCalls{0};
    std::atomic<bool> m_played{false};
};
