// The pen beyond the contexts, in the pad service: a stroke routed to a
// system context (CXO_SYSTEM) moves the system cursor through the context's
// lcSys* fields, and with mouse mode on a stroke that no context takes
// drives the system pointer (pen input where the system has it, else the
// mouse). Its calls may come from any thread (the source's points, the
// clients' messages); it has a lock of its own, held while it injects input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "config/mouse_settings.h"
#include "core/line.h"
#include "core/mouse_mode.h"
#include "core/point_source.h"
#include "core/system_cursor.h"
#include "platform/platform.h"
#include "service/wire_format.h"

class CPenBeyond {
public:
    // Where the mouse mode settings come from (LoadMouseSettings, or a
    // test's), and the screen the pad lands on.
    struct Sources {
        std::function<MouseSettings()> settings;
        std::function<platform::ScreenRect()> virtualScreen;
        std::function<int(platform::ScreenRect*, int)> monitors;
    };
    CPenBeyond(LONG xLines, LONG yLines, std::uint32_t padPressureMax, Sources sources);
    // A button still held (the service ends mid-stroke) is let go.
    ~CPenBeyond();
    CPenBeyond(const CPenBeyond&) = delete;
    CPenBeyond& operator=(const CPenBeyond&) = delete;

    // Reads the settings and chooses what mouse mode drives; said in the log.
    void Start();
    // The settings again (the settings window changed them).
    void Reload() { Start(); }
    // The settings again when they differ from the ones it goes by (new
    // settings were stored, maybe not these): a stroke under way goes on
    // when they did not change.
    void ReloadIfChanged();
    // Mouse mode is on: the pad is read with no context enabled.
    bool WantsPad();
    padwire::MouseReport Report();

    // A system context's cursor, as its client said it; forgotten with the
    // context or the client.
    void SetCursor(const void* client, const padwire::ContextCursor& cursor);
    void Forget(const void* client, std::uint64_t context);
    void ForgetClient(const void* client);

    // Each point, with the stroke's context: at the stroke's start the
    // record of the context it went to, or null for none (then the client
    // is null too); later, the client while the stroke still goes to it.
    void OnPoint(const CLine& point, EStrokePoint where, const void* client,
                 const padwire::ContextRecord* record);
    // The stroke under way ended without its end point (cut, pad gone).
    void OnStrokeLost();

private:
    enum class EStroke : std::uint8_t { kNone, kSystem, kMouse };
    struct KeptCursor {
        const void* client;
        padwire::ContextCursor cursor;
    };
    EStroke Decide(const void* client, const padwire::ContextRecord* record) REQUIRES(m_lock);
    // The same as the public call.
    void ForgetLocked(const void* client, std::uint64_t context) REQUIRES(m_lock);
    void LoseStroke() REQUIRES(m_lock);

    LONG m_xLines;
    LONG m_yLines;
    std::uint32_t m_padPressureMax;
    Sources m_sources;
    platform::Lock m_lock;
    bool m_on GUARDED_BY(m_lock) = false;
    MouseSettings m_read GUARDED_BY(m_lock);  // as Start read them
    std::unique_ptr<CMouseMode> m_mouse GUARDED_BY(m_lock);
    CSystemCursor m_cursor GUARDED_BY(m_lock);
    std::vector<KeptCursor> m_cursors GUARDED_BY(m_lock);
    EStroke m_stroke GUARDED_BY(m_lock) = EStroke::kNone;
    SystemMapping m_mapping GUARDED_BY(m_lock);
    EPointerButton m_button GUARDED_BY(m_lock) = EPointerButton::kNone;
};
