/*
 * Ties the context calls to the point source: a context's policy decides whether an open, enable
 * or close drives the port directly, or the port follows whether an enabled context remains.
 * Requests to run, stop, end or mirror go through m_demandLock, while the context table keeps its
 * own lock, so records are copied out as views before they are used. Noted evidence feeds the
 * policy choice, which is worked out again at each call. Free functions reach the loaded driver
 * through one atomic pointer and fall back to defaults when it is null.
 */
#include "core/driver.h"

#include "core/api_trace.h"
#include "core/context_messages.h"
#include "core/context_mirror.h"
#include "core/profile.h"
#include "core/profile_policy.h"

namespace {
// The loader's one pointer to the driver object.
std::atomic<CDriver*> g_pDriver{nullptr};
}  // namespace

CDriver* LoadedDriver() { return g_pDriver.load(); }
void SetLoadedDriver(CDriver* driver) { g_pDriver.store(driver); }

void NoteEvidence(const char* what) {
    if (CDriver* driver = LoadedDriver()) driver->NoteEvidence(what);
}

const CProfilePolicy& CallPolicy() {
    const CDriver* driver = LoadedDriver();
    return driver ? driver->NewContextPolicy() : ClassicPolicy();
}

const DriverState& CurrentSettings() {
    static const DriverState kNone{};
    const CDriver* driver = LoadedDriver();
    return driver ? driver->Settings() : kNone;
}

const DeviceDescription& CurrentDevice() {
    static const DeviceDescription kNone{};
    const CDriver* driver = LoadedDriver();
    return driver ? driver->Device() : kNone;
}

CDriver::CDriver(const DriverState& settings, const DeviceDescription& device,
                 std::unique_ptr<IPointSource> source)
    : m_settings(settings),
      m_device(device),
      m_source(std::move(source)),
      m_demandLock(platform::CreateLock()),
      m_observeLock(platform::CreateLock()) {}

CDriver::~CDriver() {
    EndSource();
    m_source.reset();
    m_contexts.CloseAll();
    platform::DestroyLock(m_demandLock);
    platform::DestroyLock(m_observeLock);
}

// EndSource runs while the old object still exists; the assignment then destroys it. EndSource
// takes m_demandLock itself, so the caller must not hold it.
void CDriver::InstallSource(std::unique_ptr<IPointSource> source) {
    EndSource();
    m_source = std::move(source);
}

void CDriver::EndSource() {
    if (!m_source) return;
    platform::LockGuard guard(m_demandLock);
    m_source->End();
}

const CProfilePolicy& CDriver::NewContextPolicy() const {
    return PolicyFor(m_settings.eCompatibility, m_pEvidence.load() != nullptr);
}

void CDriver::NoteEvidence(const char* what) {
    const char* none = nullptr;
    // The exchange succeeds for the first text alone; later calls return here, so the log line and
    // the observer call below happen at most once.
    if (!m_pEvidence.compare_exchange_strong(none, what)) return;
    // Only auto goes by it.
    if (m_settings.eCompatibility != ECompatibility::Auto) return;
    if (TraceOn()) TraceLine("auto: standard from now on, for %s", what);
    // Before the first call the first call's record says it.
    if (m_bCalled.load()) Observe();
}

// The move is tried even when earlier evidence made the first call return at once, since a context
// opened as classic before that may still be able to move.
void CDriver::NoteEvidence(const char* what, const ContextRef& context) {
    NoteEvidence(what);
    if (m_settings.eCompatibility == ECompatibility::Auto &&
        m_contexts.MoveToStandard(context, StandardPolicy()))
        MirrorContexts();
}

void CDriver::MoveIfAble(const char* what, const ContextRef& context) {
    if (m_settings.eCompatibility != ECompatibility::Auto) return;
    // Tried before the evidence is noted, the reverse of the overload above: a context that cannot
    // move leaves the process's profile as it was.
    if (!m_contexts.MoveToStandard(context, StandardPolicy())) return;
    NoteEvidence(what);
    MirrorContexts();
}

void CDriver::Observe() {
    ProfileObserver observer = m_observer.load();
    if (observer == nullptr) return;
    // One at a time: the later one writes what holds by then.
    platform::LockGuard guard(m_observeLock);
    observer(*this);
}

void CDriver::Status(DWORD out[8]) {
    DWORD contexts = 0, system = 0, pointing = 0;
    WTPKT pktData = 0;
    // Points the pad service delivered through the contexts' rings count too.
    DWORD rate = m_dispatcher.PacketRate();
    const std::uint32_t nowMs = platform::Clock().NowMs();
    for (const ContextRef& context : m_contexts.InOverlapOrder()) {
        ContextView view;
        if (!m_contexts.View(context, &view) || !view.open) continue;
        rate += context->Queue().RingPacketRate(nowMs);
        ++contexts;
        if (view.record.lcOptions & CXO_SYSTEM) ++system;
        // Its strokes move the system cursor.
        if (view.enabled && view.policy->MovesSystemCursor(view.record.lcOptions)) pointing = 1;
        pktData |= view.record.lcPktData;
    }
    // With two contexts open, one of them with CXO_SYSTEM, out[0] is 2, out[1] is 1, and out[6]
    // and out[7] are both 1.
    out[0] = contexts;
    out[1] = system;
    out[2] = rate;
    out[3] = pktData;
    out[4] = 0;  // the driver offers no manager
    out[5] = pointing;
    out[6] = contexts ? 1 : 0;
    out[7] = system ? 1 : 0;
}

ContextRef CDriver::ContextForCall(HCTX handle) const {
    if (ContextRef context = m_contexts.Find(handle)) return context;
    if (NewContextPolicy().RefusesUnknownHandles()) return nullptr;
    return m_contexts.Current();
}

IPointSource::EStart CDriver::StartSource() {
    return m_source ? m_source->Start(&m_dispatcher) : IPointSource::EStart::kFailed;
}

void CDriver::OnOpen(const ContextRef& context, bool enable) {
    if (!m_source) return;
    platform::LockGuard guard(m_demandLock);
    if (PolicyOf(context).EnableMovesThePort()) {
        // Through the pad service the port is the service's: what moves is
        // this process's demand, the context it registers.
        m_source->Stop(0);
        if (enable) m_source->Run();
    } else {
        AskDemandLocked();
    }
    MirrorLocked();
}

void CDriver::OnEnable(const ContextRef& context, bool enable) {
    platform::LockGuard guard(m_demandLock);
    if (PolicyOf(context).EnableMovesThePort()) {
        // The handle is not examined further: the port follows the flag
        // (through the pad service, this process's demand does).
        if (enable) {
            // Emptied before the run, so that packets queued earlier do not mix with the new ones;
            // this happens even when the driver has no source.
            if (context) context->Queue().Flush();
            if (m_source) m_source->Run();
        } else {
            // Stopped before the flush, so that packets delivered up to the stop are cleared too.
            if (m_source) m_source->Stop(0);
            if (context) context->Queue().Flush();
        }
    } else if (m_source) {
        AskDemandLocked();
    }
    MirrorLocked();
}

bool CDriver::CloseContext(const ContextRef& context, OverlapChanges* changes) {
    ContextView view;
    const bool open = m_contexts.View(context, &view) && view.open;
    // Leaves the context itself out of the count: closing the one open context gives 1 > 1, false,
    // so the source may end; closing one already closed while another is open gives 1 > 0, true,
    // and the source stays.
    const bool othersOpen = m_contexts.OpenCount() > (open ? 1u : 0u);
    const bool endsSource = PolicyOf(context).EnableMovesThePort() && !othersOpen;
    if (endsSource) EndSource();
    // Closed before the demand is asked, so AnyEnabled no longer counts it.
    const bool closed = m_contexts.Close(context, changes);
    if (!endsSource && m_source) {
        platform::LockGuard guard(m_demandLock);
        AskDemandLocked();
        MirrorLocked();
    }
    return closed;
}

// The caller must have checked m_source, which is used here without a test. The stop passes the
// 2000 ms linger, unlike the Stop(0) of policies whose enable moves the port.
void CDriver::AskDemandLocked() {
    if (m_contexts.AnyEnabled())
        m_source->Run();
    else
        m_source->Stop(kPortLingerMs);
}

void CDriver::MirrorContexts() {
    if (!m_source) return;
    platform::LockGuard guard(m_demandLock);
    MirrorLocked();
}

void CDriver::MirrorOverlap(HCTX handle, bool toTop) {
    if (!m_source) return;
    platform::LockGuard guard(m_demandLock);
    // The move first: the mirror then finds its order as the table's.
    if (IContextMirror* mirror = m_source->Mirror()) mirror->MirrorOverlap(handle, toTop);
    MirrorLocked();
}

void CDriver::MirrorLocked() {
    IContextMirror* mirror = m_source ? m_source->Mirror() : nullptr;
    if (mirror == nullptr) return;
    std::vector<ContextView> views;
    for (const ContextRef& context : m_contexts.InOverlapOrder()) {
        ContextView view;
        if (m_contexts.View(context, &view) && view.open) views.push_back(view);
    }
    mirror->MirrorContexts(views);
}

void CDriver::PostOverlapChanges(const OverlapChanges& changes) {
    for (const OverlapChange& change : changes) {
        ContextView view;
        // The view is taken now, so a context closed since the change gets no message; the status
        // sent is the one recorded with the change, which may be older than the view.
        if (!m_contexts.View(change.context, &view) || !view.open || !view.policy->OverlapOrder())
            continue;
        platform::PostToWindow(
            view.owner, view.policy->ContextCallMessage(view.record.lcMsgBase, kOffsetCtxOverlap),
            reinterpret_cast<WPARAM>(view.handle), static_cast<LPARAM>(change.status));
    }
}

void CDriver::ApplySharedOverlap(std::uint64_t context, std::uint32_t bits) {
    OverlapChange change;
    if (m_contexts.SetSharedOverlap(HandleOfValue(context), bits, &change))
        PostOverlapChanges({change});
}

// Leaves m_source null, so StartSource answers kFailed and demand requests do nothing until
// InstallSource supplies another.
std::unique_ptr<IPointSource> CDriver::ReleaseSource() {
    EndSource();
    return std::move(m_source);
}
