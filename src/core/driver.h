// CDriver: the one driver object, made at load and destroyed at unload: the
// settings read at load, the context table, the dispatcher that hands the
// pen's points to the contexts, and the point source that reads the pad.
// Nothing else of the driver's state lives at module scope.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/context_table.h"
#include "core/driver_state.h"
#include "core/point_dispatcher.h"
#include "core/point_source.h"
#include "platform/platform.h"

class CDriver {
public:
    // The port stays open this long after the last context of a policy
    // that lets it linger is disabled or closed.
    static constexpr std::uint32_t kPortLingerMs = 2000;

    explicit CDriver(const DriverState& settings = {});
    // Ends the source first (no point arrives after), then the contexts.
    ~CDriver();
    CDriver(const CDriver&) = delete;
    CDriver& operator=(const CDriver&) = delete;

    const DriverState& Settings() const { return m_settings; }
    // Written only while the driver loads, before any thread reads it.
    DriverState& SettingsForLoad() { return m_settings; }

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
    CPointDispatcher& Dispatcher() { return m_dispatcher; }

    // The source, once installed (at load); it reads into the dispatcher.
    void InstallSource(std::unique_ptr<IPointSource> source);
    IPointSource* Source() const { return m_source.get(); }
    // Ends the source (the in-process worker's thread is gone afterwards).
    void EndSource() EXCLUDES(m_demandLock);
    // Ends the source and gives it up, so that another can wrap it.
    std::unique_ptr<IPointSource> ReleaseSource();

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

    // Asks the source for what the contexts want now: run while one is
    // enabled; else stop, the port lingering for kPortLingerMs. A source
    // that mirrors the contexts is handed them too. Callers in any number,
    // from any thread: served one at a time.
    void UpdateSourceDemand() EXCLUDES(m_demandLock);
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
    // The same guard around requests a one-at-a-time context makes itself.
    platform::Lock DemandLock() const RETURN_CAPABILITY(m_demandLock) { return m_demandLock; }

private:
    void MirrorLocked() REQUIRES(m_demandLock);
    void Observe() EXCLUDES(m_observeLock);
    DriverState m_settings;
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
