// CDriver: the one driver object, made at load and destroyed at unload: the
// settings read at load and the device description made from them, the
// context table, the dispatcher that hands the pen's points to the
// contexts, and the point source that reads the pad.
// Nothing else of the driver's state lives at module scope.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/context_table.h"
#include "core/device_description.h"
#include "core/driver_state.h"
#include "core/point_dispatcher.h"
#include "core/point_source.h"
#include "platform/platform.h"

class CDriver {
public:
    // The port stays open this long after the last context of a policy
    // that lets it linger is disabled or closed.
    static constexpr std::uint32_t kPortLingerMs = 2000;

    // The settings the load read and the device description made from
    // them, both fixed from here on, and the source that reads the pad (or
    // none: a driver of a test's own reads nothing).
    explicit CDriver(const DriverState& settings = {}, const DeviceDescription& device = {},
                     std::unique_ptr<IPointSource> source = nullptr);
    // Ends the source first (no point arrives after), then the contexts.
    ~CDriver();
    CDriver(const CDriver&) = delete;
    CDriver& operator=(const CDriver&) = delete;

    const DriverState& Settings() const { return m_settings; }
    const DeviceDescription& Device() const { return m_device; }
    // A host that chooses the profile itself, in place of the setting's
    // (the inkslab tool, which is no program to record; the fuzzer), before
    // the calls it makes with it.
    void ChooseCompatibility(ECompatibility compatibility) {
        m_settings.eCompatibility = compatibility;
    }

    CContextTable& Contexts() { return m_contexts; }
    // The context a call with this handle acts on: the open context of the
    // handle; failing that, under a policy that does not refuse unknown
    // handles, the one-at-a-time context whatever the handle (null before
    // any was opened).
    ContextRef ContextForCall(HCTX handle) const;
    // The policy that answers a call on the context: its own, else (none
    // found) that of the calls that name none.
    const CProfilePolicy& PolicyOf(const ContextRef& context) const {
        return context ? context->Policy() : NewContextPolicy();
    }

    // ---- the point source. The driver is its one caller: the context
    // calls tell it what happened, and the context's policy says what the
    // source is asked for (EnableMovesThePort: the port follows the call;
    // otherwise it follows what the enabled contexts want, lingering for
    // kPortLingerMs). Callers in any number, from any thread: the requests
    // are made one at a time.

    // Ends the source the driver has and takes this one (the pad service's
    // chosen at load wraps the in-process worker).
    void InstallSource(std::unique_ptr<IPointSource> source);
    // Ends the source and gives it up, so that another can wrap it.
    std::unique_ptr<IPointSource> ReleaseSource();
    // Ends the source (the in-process worker's thread is gone afterwards).
    void EndSource() EXCLUDES(m_demandLock);
    // An open, before it is announced: the source is made ready to read
    // into the dispatcher (the in-process worker starts its thread).
    // kAlreadyStarted: an earlier open did; kFailed: nothing reads.
    IPointSource::EStart StartSource() EXCLUDES(m_demandLock);
    // The open, once announced and when the source started: the port is
    // closed and, when enabled, opened again; or the demand follows.
    void OnOpen(const ContextRef& context, bool enable) EXCLUDES(m_demandLock);
    // WTEnable: the port follows the flag, the context's queue emptied
    // before a run and after a stop; or the demand follows.
    void OnEnable(const ContextRef& context, bool enable) EXCLUDES(m_demandLock);
    // Closes the context. The last open context whose enable moves the port
    // ends the source first, so that the port is closed (and a stroke under
    // way cut, its context still told) before the context goes; otherwise
    // the demand follows the close.
    bool CloseContext(const ContextRef& context, OverlapChanges* changes = nullptr)
        EXCLUDES(m_demandLock);

    // The policy of a context opened now, and of the calls that name none.
    const CProfilePolicy& NewContextPolicy() const;
    // The process did something only a Wintab 1.1+ client does; what names
    // it (a text that lives as long as the program, for the log and the
    // program's record). Under auto, contexts opened from now on are
    // standard, and so are the answers of the calls that name none; open
    // contexts keep their profile. The first evidence is kept.
    void NoteEvidence(const char* what);
    // The same for a call that treats the context as a standard one: under
    // auto an open classic context also moves to the standard policy where
    // CContextTable::MoveToStandard allows it (a source that mirrors the
    // contexts hears of it: a standard context has its own input area).
    void NoteEvidence(const char* what, const ContextRef& context);
    // A call that is evidence only where it finds its context classic under
    // auto and able to move (a record read back before anything was
    // delivered): then it moves, and the process is standard from then on.
    void MoveIfAble(const char* what, const ContextRef& context);
    // The first evidence noted, or null.
    const char* Evidence() const { return m_pEvidence.load(); }
    // What the process's profile is and why changed (its first call, its
    // first evidence): the loader records the program then.
    using ProfileObserver = void (*)(CDriver& driver);
    void SetProfileObserver(ProfileObserver observer) { m_observer.store(observer); }
    // Every entry point's first step (through ApiTrace): the first call
    // tells the observer, never the load itself.
    void NoteCall() {
        if (!m_bCalled.load(std::memory_order_relaxed) && !m_bCalled.exchange(true)) Observe();
    }

    // WTI_STATUS as it stands, STA_CONTEXTS .. STA_SYSBTNUSE: open
    // contexts, open system contexts, packets a second, the union of the
    // open contexts' packet data, no managers, whether an enabled context's
    // strokes move the system cursor (a system one's), and the
    // tip button in use (by system contexts).
    void Status(DWORD out[8]);

    // WT_CTXOVERLAP to the owner of each context whose status the overlap
    // order changed, as its policy asks.
    void PostOverlapChanges(const OverlapChanges& changes);
    // The pad service says where a context (its handle value) of this
    // process stands in the order across every process: lcStatus follows,
    // and its owner hears of a change.
    void ApplySharedOverlap(std::uint64_t context, std::uint32_t bits);

    // Hands a source that mirrors the contexts their order and records as
    // they stand (after WTOverlap and WTSet, which ask the source nothing).
    void MirrorContexts() EXCLUDES(m_demandLock);
    // The same after WTOverlap moved the context to the top or the bottom.
    void MirrorOverlap(HCTX handle, bool toTop) EXCLUDES(m_demandLock);

private:
    // m_demandLock held: run while a context is enabled, else stop with the
    // linger; and the contexts handed to a source that mirrors them.
    void AskDemandLocked() REQUIRES(m_demandLock);
    void MirrorLocked() REQUIRES(m_demandLock);
    void Observe() EXCLUDES(m_observeLock);
    DriverState m_settings;
    const DeviceDescription m_device;
    std::atomic<const char*> m_pEvidence{nullptr};
    std::atomic<bool> m_bCalled{false};
    std::atomic<ProfileObserver> m_observer{nullptr};
    CContextTable m_contexts;
    CPointDispatcher m_dispatcher{m_contexts, m_settings};
    std::unique_ptr<IPointSource> m_source;
    // Orders what the source is asked (run, stop, end, the mirror).
    platform::Lock m_demandLock;
    // One observer call at a time.
    platform::Lock m_observeLock;
};

// The loaded driver, or null before load and after unload.
CDriver* LoadedDriver();
// Set by the loader (and by tests that build a driver of their own).
void SetLoadedDriver(CDriver* driver);
// The policy of a call that names no context: the loaded driver's, classic
// when none is loaded.
const CProfilePolicy& CallPolicy();
// The loaded driver notes the evidence (CDriver::NoteEvidence); nothing
// before load. what: a text that lives as long as the program.
void NoteEvidence(const char* what);
// The loaded driver's settings; all defaults when none is loaded.
const DriverState& CurrentSettings();
// The loaded driver's device description; all zero when none is loaded.
const DeviceDescription& CurrentDevice();
