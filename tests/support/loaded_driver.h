// The driver loaded natively on fakes: a manual clock (its sleeps can be
// held), the scripted serial line behind a line that can hold the reader, an
// in-memory registry and a recording owner window. Unloads on destruction,
// before the fakes go.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

#include "acquisition/acquisition_worker.h"
#include "config/key.h"
#include "config/load_settings.h"
#include "config/program_profiles.h"
#include "core/driver.h"
#include "core/key_masks.h"
#include "core/line_list.h"
#include "entry/module.h"
#include "support/fake_registry.h"
#include "support/fake_serial.h"
#include "support/gated_clock.h"
#include "support/held_serial.h"
#include "support/module_queue.h"
#include "support/pad_key.h"
#include "support/recording_window.h"

struct DriverSettings {
    std::int32_t protocolMode = 1;
    std::int32_t pressureThreshold = 5;
    std::int32_t sumLen = 1;  // no averaging: points carry the raw positions
    std::int32_t portNumber = 3;
    std::uint32_t portSpeed = 115200;
    const std::uint8_t* padKey = nullptr;  // stored (masked) as PadSKey when set
    const char* compatibility = nullptr;   // stored as Compatibility when set
    // Stored as the test program's own Compatibility under Applications.
    const char* programCompatibility = nullptr;
    const char* traceFile = nullptr;  // stored as TraceFile when set
};

struct QueuedPoint {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t width;
    std::uint32_t time;
    bool operator==(const QueuedPoint&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const QueuedPoint& p) {
    return os << "{" << p.x << "," << p.y << " w" << p.width << " t" << p.time << "}";
}

inline std::ostream& operator<<(std::ostream& os, const RecordedMessage& m) {
    return os << (m.sent ? "sent " : "posted ") << std::hex << "0x" << m.msg << " w=0x" << m.wParam
              << " l=0x" << m.lParam << std::dec;
}

class CLoadedDriver {
public:
    explicit CLoadedDriver(const DriverSettings& s = {}) {
        if (s.padKey) {
            m_registry.SetBinary(kSettingsKeyPath, "PadSKey",
                                 StoredPadKey({s.padKey, s.padKey + kKeyLength}));
        }
        if (s.compatibility)
            m_registry.SetString(kSettingsKeyPath, "Compatibility", s.compatibility);
        if (s.traceFile) m_registry.SetString(kSettingsKeyPath, "TraceFile", s.traceFile);
        if (s.programCompatibility)
            m_registry.SetString(ProgramKey(), "Compatibility", s.programCompatibility);
        // The settings as a load reads them (the Compatibility above among
        // them), with the five that the test chooses beyond what the stored
        // levels allow (no averaging, a port in an undefined mode).
        DriverState settings;
        LoadSettings(&settings);
        settings.nProtocolMode = s.protocolMode;
        settings.nPressureThreshold = s.pressureThreshold;
        settings.nSumLen = s.sumLen;
        settings.nPortNumber = s.portNumber;
        settings.nPortSpeed = s.portSpeed;
        m_loaded = DriverLoad(settings);
    }
    ~CLoadedDriver() {
        m_serial.Release();
        m_clock.Release();
        DriverUnload();
    }
    CLoadedDriver(const CLoadedDriver&) = delete;
    CLoadedDriver& operator=(const CLoadedDriver&) = delete;

    bool Loaded() const { return m_loaded; }
    CDriver& Driver() { return *LoadedDriver(); }
    // The in-process worker, the driver's point source.
    static CAcquisitionWorker& Worker() { return *InProcessWorker(); }
    // The context the one-at-a-time calls act on, as the driver holds it
    // (all zero before any was opened).
    static ContextView ViewOf(HCTX h) {
        ContextView view;
        CContextTable& table = LoadedDriver()->Contexts();
        table.View(table.Find(h), &view);
        return view;
    }
    static ContextView Current() {
        ContextView view;
        CContextTable& table = LoadedDriver()->Contexts();
        table.View(table.Current(), &view);
        return view;
    }
    HWND Window() { return m_window.Handle(); }
    // The test program's key under Applications.
    static std::string ProgramKey() {
        char name[kProgramNameSize] = {};
        platform::ProgramFileName(name, sizeof name);
        return std::string(kApplicationsKeyPath) + "\\" + name;
    }

    static LOGCONTEXTA MakeContext(UINT msgBase = 0, UINT status = 0) {
        LOGCONTEXTA c;
        std::memset(&c, 0, sizeof c);
        std::strcpy(c.lcName, "test context");
        c.lcMsgBase = msgBase;
        c.lcStatus = status;
        return c;
    }

    // Takes every queued point off the head, as the packet calls do.
    static std::vector<QueuedPoint> TakeQueue() {
        std::vector<QueuedPoint> out;
        auto take = [&](const CLine& p) { out.push_back({p.m_x, p.m_y, p.m_width, p.m_time}); };
        CPacketQueue* queue = PacketQueueIfBuilt();
        while (queue && queue->ConsumeHead(take)) continue;
        return out;
    }

    CGatedClock m_clock{1000};
    CScriptedSerial m_line{m_clock};
    CHeldSerial m_serial{m_line};
    CFakeRegistry m_registry;
    CRecordingWindow m_window;

private:
    CClockInstall m_clockInstall{&m_clock};
    CSerialInstall m_serialInstall{&m_serial};
    CRegistryInstall m_registryInstall{&m_registry};
    bool m_loaded = false;
};

// Polls (real time) for a state that the worker thread reaches.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline WPARAM AsWParam(HCTX h) { return reinterpret_cast<WPARAM>(h); }
inline LPARAM AsLParam(HCTX h) { return reinterpret_cast<LPARAM>(h); }
inline RecordedMessage Sent(UINT msg, WPARAM w, LPARAM l) { return {true, msg, w, l}; }
inline RecordedMessage Posted(UINT msg, WPARAM w, LPARAM l) { return {false, msg, w, l}; }

// The lParam of the worker's WT_PROXIMITY: in context and in hardware
// proximity (enter), or only in context (leave).
constexpr std::uint32_t kProximityEnter = 0x00010001;
constexpr std::uint32_t kProximityLeave = 0x00010000;

// What the worker posts, by the context handle.
inline RecordedMessage PacketMsg(HCTX h) { return Posted(WT_PACKET, 1, AsLParam(h)); }
inline RecordedMessage EnterMsg(HCTX h) {
    return Posted(WT_PROXIMITY, AsWParam(h), kProximityEnter);
}
inline RecordedMessage LeaveMsg(HCTX h) {
    return Posted(WT_PROXIMITY, AsWParam(h), kProximityLeave);
}
// What WTOpenA sends and posts when it starts a worker, and WTClose sends.
inline RecordedMessage OpenMsg(HCTX h, UINT base = 0, UINT status = 0) {
    return Sent(base + WT_CTXOPEN, AsWParam(h), static_cast<LPARAM>(status));
}
inline RecordedMessage OpenProximityMsg(HCTX h, UINT base = 0) {
    return Posted(base + WT_PROXIMITY, AsWParam(h), static_cast<LPARAM>(DWORD{0xFFFFFFFF}));
}
inline RecordedMessage CloseMsg(HCTX h, UINT base = 0, UINT status = 0) {
    return Sent(base + WT_CTXCLOSE, AsWParam(h), static_cast<LPARAM>(status));
}
