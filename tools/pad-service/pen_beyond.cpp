/*
 * Each stroke is judged once, at its first point: a system context's stroke moves the system
 * cursor, one that no context took drives mouse mode's pointer when that is on, and the rest drive
 * nothing. The choice and the mapping it needs are kept as state, so later points simply follow
 * them. A new start, a settings reload, a lost context or destruction lets go of a stroke still
 * under way before that state changes. Settings, kept cursors and the stroke share one lock,
 * because points and client messages may come from different threads.
 */
#include "pad-service/pen_beyond.h"

#include <algorithm>
#include <utility>

#include "core/api_trace.h"
#include "wintab/wintab.h"

namespace {

constexpr int kMaxMonitors = 32;

// The problem texts are left out: settings that differ only in those count as the same, and a
// stroke under way is not cut for them.
bool SameMouseSettings(const MouseSettings& a, const MouseSettings& b) {
    const platform::ScreenRect &r = a.area.rect, &q = b.area.rect;
    return a.on == b.on && a.area.kind == b.area.kind && a.area.monitor == b.area.monitor &&
           r.x == q.x && r.y == q.y && r.width == q.width && r.height == q.height;
}

}  // namespace

CPenBeyond::CPenBeyond(LONG xLines, LONG yLines, std::uint32_t padPressureMax, Sources sources)
    : m_xLines(xLines),
      m_yLines(yLines),
      m_padPressureMax(padPressureMax),
      m_sources(std::move(sources)),
      m_lock(platform::CreateLock()) {}

CPenBeyond::~CPenBeyond() {
    {
        platform::LockGuard guard(m_lock);
        // Comes before the reset: a mouse mode stroke is released through m_mouse.
        LoseStroke();
        m_mouse.reset();
    }
    platform::DestroyLock(m_lock);
}

bool CPenBeyond::WantsPad() {
    platform::LockGuard guard(m_lock);
    return m_on;
}

void CPenBeyond::Start() {
    platform::LockGuard guard(m_lock);
    // The old pointer is released while m_mouse still exists. What remains of that stroke then
    // drives nothing, as a new choice is made only at the next stroke's start.
    LoseStroke();
    const MouseSettings settings = m_sources.settings();
    // Kept even when mouse mode is off, so that ReloadIfChanged has something to compare with.
    m_read = settings;
    if (!settings.modeProblem.empty())
        TraceLine("mouse mode: %s; read as off", settings.modeProblem.c_str());
    if (!settings.areaProblem.empty())
        TraceLine("mouse mode: MouseArea %s; read as the whole virtual screen",
                  settings.areaProblem.c_str());
    m_on = settings.on;
    m_mouse.reset();
    if (!m_on) {
        TraceLine("mouse mode: off");
        return;
    }
    platform::ScreenRect monitors[kMaxMonitors];
    // Capped at the array's size: were 40 monitors reported, the area would be worked out from the
    // first 32.
    const int count = std::min(m_sources.monitors(monitors, kMaxMonitors), kMaxMonitors);
    const platform::ScreenRect rect = MouseAreaRect(settings.area, m_sources.virtualScreen(),
                                                    monitors, count, m_xLines, m_yLines);
    m_mouse = std::make_unique<CMouseMode>(rect, m_xLines, m_yLines, m_padPressureMax);
    const EPointerPath path = m_mouse->Start();
    TraceLine("mouse mode: on, drives %s over %d,%d,%d,%d%s", PointerPathName(path), rect.x, rect.y,
              rect.width, rect.height,
              path == EPointerPath::kMouse ? " (the system has no synthetic pen input)" : "");
}

// The guard's scope ends before Start, which takes the lock itself and reads the settings afresh.
void CPenBeyond::ReloadIfChanged() {
    {
        platform::LockGuard guard(m_lock);
        if (SameMouseSettings(m_sources.settings(), m_read)) return;
    }
    Start();
}

padwire::MouseReport CPenBeyond::Report() {
    platform::LockGuard guard(m_lock);
    padwire::MouseReport r;
    r.on = m_on;
    if (m_mouse) {
        r.path = static_cast<std::uint8_t>(m_mouse->Path());
        r.x = m_mouse->Rect().x;
        r.y = m_mouse->Rect().y;
        r.width = m_mouse->Rect().width;
        r.height = m_mouse->Rect().height;
    }
    return r;
}

void CPenBeyond::SetCursor(const void* client, const padwire::ContextCursor& cursor) {
    platform::LockGuard guard(m_lock);
    // Dropping the old entry first keeps at most one cursor for each client and context. A stroke
    // under way does not see the change, as Decide copied its mapping.
    ForgetLocked(client, cursor.context);
    m_cursors.push_back({client, cursor});
}

void CPenBeyond::Forget(const void* client, std::uint64_t context) {
    platform::LockGuard guard(m_lock);
    ForgetLocked(client, context);
}

void CPenBeyond::ForgetLocked(const void* client, std::uint64_t context) {
    m_cursors.erase(std::remove_if(m_cursors.begin(), m_cursors.end(),
                                   [&](const KeptCursor& k) {
                                       return k.client == client && k.cursor.context == context;
                                   }),
                    m_cursors.end());
}

void CPenBeyond::ForgetClient(const void* client) {
    platform::LockGuard guard(m_lock);
    m_cursors.erase(std::remove_if(m_cursors.begin(), m_cursors.end(),
                                   [client](const KeptCursor& k) { return k.client == client; }),
                    m_cursors.end());
}

// A context's stroke never falls through to mouse mode: without CXO_SYSTEM, or before its client
// has sent a cursor, it drives nothing here. For a system stroke the record and the kept cursor
// are copied into m_mapping and m_button, so the stroke keeps one mapping to its end even if the
// entry is replaced or forgotten meanwhile.
CPenBeyond::EStroke CPenBeyond::Decide(const void* client, const padwire::ContextRecord* record) {
    if (record == nullptr) return m_mouse ? EStroke::kMouse : EStroke::kNone;
    if ((record->options & CXO_SYSTEM) == 0) return EStroke::kNone;
    const auto kept = std::find_if(m_cursors.begin(), m_cursors.end(), [&](const KeptCursor& k) {
        return k.client == client && k.cursor.context == record->context;
    });
    if (kept == m_cursors.end()) return EStroke::kNone;
    const padwire::ContextCursor& c = kept->cursor;
    m_mapping.inOrgX = record->inOrgX;
    m_mapping.inOrgY = record->inOrgY;
    m_mapping.inExtX = record->inExtX;
    m_mapping.inExtY = record->inExtY;
    m_mapping.relative = c.relative;
    m_mapping.sysOrgX = c.sysOrgX;
    m_mapping.sysOrgY = c.sysOrgY;
    m_mapping.sysExtX = c.sysExtX;
    m_mapping.sysExtY = c.sysExtY;
    m_mapping.sysSensX = c.sysSensX;
    m_mapping.sysSensY = c.sysSensY;
    m_button = static_cast<EPointerButton>(c.button);
    return EStroke::kSystem;
}

void CPenBeyond::OnPoint(const CLine& point, EStrokePoint where, const void* client,
                         const padwire::ContextRecord* record) {
    platform::LockGuard guard(m_lock);
    if (where == EStrokePoint::kStrokeStart) {
        // A start may come with no end before it; the earlier stroke is let go so that it leaves
        // nothing held.
        LoseStroke();
        m_stroke = Decide(client, record);
    } else if (m_stroke == EStroke::kSystem && client == nullptr) {
        // Its context went under the stroke: the cursor is let go.
        LoseStroke();
    }
    switch (m_stroke) {
        case EStroke::kSystem:
            m_cursor.Follow(m_mapping, m_button, point, where, m_xLines, m_yLines);
            break;
        // m_mouse is set here: Decide picks kMouse only when it exists, and Start loses the stroke
        // before resetting it.
        case EStroke::kMouse: m_mouse->OnPoint(point, where); break;
        case EStroke::kNone: break;
    }
    // Cleared only after the end point has been passed on, so a later LoseStroke has nothing to
    // release.
    if (where == EStrokePoint::kStrokeEnd) m_stroke = EStroke::kNone;
}

void CPenBeyond::OnStrokeLost() {
    platform::LockGuard guard(m_lock);
    LoseStroke();
}

// With no stroke under way this does nothing, so callers need not check first.
void CPenBeyond::LoseStroke() {
    if (m_stroke == EStroke::kSystem) m_cursor.Release();
    if (m_stroke == EStroke::kMouse && m_mouse) m_mouse->Release();
    m_stroke = EStroke::kNone;
}
