/*
 * A text is parsed into steps, and a thread of the source's own plays them into the sink as points
 * and pen events. Start creates the thread, which sleeps until the first Run; End wakes it
 * wherever it waits and joins it. Two manual-reset events carry those signals, and once set they
 * stay set until End closes them. Stop is merely counted and does not pause the script.
 */
#include "pad-service/scripted_source.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>
#include <utility>

namespace {
constexpr std::uint32_t kAwaitLookMs = 10;  // how often an await step looks for its file
}  // namespace

// Steps are appended as they are read, so after a failure the vector still holds those from before
// the bad line.
bool ParseScript(const std::string& text, std::vector<ScriptStep>* steps, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Cut before the words are read, so an await path cannot contain '#'. Nor can it contain a
        // space: the rest would count as an extra word.
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        // Blank and comment lines are skipped but counted, so the number in an error matches the
        // text.
        if (!(words >> word)) continue;
        ScriptStep step{};
        bool ok = true;
        if (word == "point") {
            // Read wide and checked before narrowing: a pressure of 70000 would otherwise become
            // 4464 in 16 bits.
            long long x = 0, y = 0, p = 0;
            ok = static_cast<bool>(words >> x >> y >> p) && x >= -2047 && x <= 2048 && y >= -2047 &&
                 y <= 2048 && p >= 0 && p <= 255;
            step.kind = ScriptStep::EKind::kPoint;
            step.x = static_cast<std::int32_t>(x);
            step.y = static_cast<std::int32_t>(y);
            step.pressure = static_cast<std::uint16_t>(p);
        } else if (word == "wait") {
            long long ms = 0;
            ok = static_cast<bool>(words >> ms) && ms >= 0 && ms <= 600000;
            step.kind = ScriptStep::EKind::kWait;
            step.waitMs = static_cast<std::uint32_t>(ms);
        } else if (word == "await") {
            step.kind = ScriptStep::EKind::kAwait;
            ok = static_cast<bool>(words >> step.path);
        } else if (word == "gone") {
            step.kind = ScriptStep::EKind::kGone;
        } else if (word == "back") {
            step.kind = ScriptStep::EKind::kBack;
        } else {
            ok = false;
        }
        std::string extra;
        // Words left over refuse the line too: "wait 10 20" is not a step.
        if (!ok || (words >> extra)) {
            *error = "script line " + std::to_string(number) + ": not a step: " + line;
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

CScriptedSource::CScriptedSource(std::vector<ScriptStep> steps) : m_steps(std::move(steps)) {}

CScriptedSource::~CScriptedSource() { CScriptedSource::End(); }

// A second Start leaves the first sink in place. If an event or the thread cannot be made, End
// closes whatever was.
IPointSource::EStart CScriptedSource::Start(IPointSink* sink) {
    if (m_thread != nullptr) return EStart::kAlreadyStarted;
    m_sink = sink;
    m_runEvent = platform::CreateManualResetEvent();
    m_endEvent = platform::CreateManualResetEvent();
    if (m_runEvent != nullptr && m_endEvent != nullptr)
        m_thread = platform::StartThread(&CScriptedSource::ThreadMain, this);
    if (m_thread == nullptr) {
        End();
        return EStart::kFailed;
    }
    return EStart::kStarted;
}

void CScriptedSource::Run() {
    ++m_runCalls;
    // Stays set, so a Run that comes before the thread waits is not lost; later calls only add to
    // the count.
    if (m_runEvent != nullptr) platform::SetEvent(m_runEvent);
}

void CScriptedSource::Stop(std::uint32_t) { ++m_stopCalls; }

// The thread is joined before the events are closed, since it waits on them. A sink call must not
// come here, as the thread would be joining itself. A repeated call finds null handles and does
// nothing.
void CScriptedSource::End() {
    if (m_thread != nullptr) {
        platform::SetEvent(m_endEvent);
        platform::JoinThread(m_thread);
        platform::CloseThread(m_thread);
        m_thread = nullptr;
    }
    for (platform::Event* e : {&m_runEvent, &m_endEvent}) {
        if (*e != nullptr) platform::CloseEvent(*e);
        *e = nullptr;
    }
}

unsigned CScriptedSource::ThreadMain(void* self) {
    auto* source = static_cast<CScriptedSource*>(self);
    // An End before any Run lets the thread return without playing.
    if (platform::WaitEitherFor(source->m_endEvent, source->m_runEvent, platform::kWaitForever) ==
        1)
        source->Play();
    return 0;
}

// The stroke classification the acquisition makes: a point with pressure
// after the pen was up starts a stroke, one without pressure ends it at the
// last position.
void CScriptedSource::Play() {
    platform::IClock& clock = platform::Clock();
    bool penDown = false;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    for (const ScriptStep& step : m_steps) {
        // Looked at before each step, so a script of points alone can also be ended midway.
        if (platform::TestEvent(m_endEvent)) return;
        switch (step.kind) {
            case ScriptStep::EKind::kWait:
                if (clock.PauseUnless(step.waitMs, m_endEvent, nullptr)) return;
                break;
            case ScriptStep::EKind::kAwait:
                // The error code overload does not throw; a path that cannot be examined counts as
                // not there yet.
                for (std::error_code ec; !std::filesystem::exists(step.path, ec);)
                    if (clock.PauseUnless(kAwaitLookMs, m_endEvent, nullptr)) return;
                break;
            case ScriptStep::EKind::kGone: m_sink->OnPenEvent(EPenEvent::kPadGone); break;
            case ScriptStep::EKind::kBack: m_sink->OnPenEvent(EPenEvent::kPadBack); break;
            case ScriptStep::EKind::kPoint: {
                // With the pen already up there is no stroke to end, so the point is dropped.
                if (step.pressure == 0 && !penDown) break;
                const bool start = step.pressure > 0 && !penDown;
                const bool end = step.pressure == 0;
                // The script's own position is ignored at the end: "point 10 20 100", "point 30 40
                // 120", "point 0 0 0" give a start at 10,20, a move to 30,40 and an end at 30,40.
                auto point = end ? std::make_unique<CLine>(lastX, lastY, 0)
                                 : std::make_unique<CLine>(step.x, step.y, step.pressure);
                point->m_time = clock.NowMs();
                penDown = !end;
                // Taken before the point is moved into the sink call, after which the pointer is
                // empty.
                lastX = point->m_x;
                lastY = point->m_y;
                m_sink->OnPoint(std::move(point), start ? EStrokePoint::kStrokeStart
                                                  : end ? EStrokePoint::kStrokeEnd
                                                        : EStrokePoint::kStrokeMove);
                break;
            }
        }
    }
    // Reached only when every step was played; an End on the way returns earlier.
    m_played = true;
}
