#include "service/service_point_source.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/api_trace.h"
#include "core/line_list.h"
#include "core/profile_policy.h"
#include "platform/services.h"
#include "service/delivery_plan.h"
#include "service/frame_reader.h"
#include "service/service_handshake.h"

namespace {
// A service whose channel stays full this long is taken as gone.
constexpr std::uint32_t kSendWaitMs = 500;
}  // namespace

CServicePointSource::CServicePointSource(ServiceSourceSettings settings)
    : m_settings(std::move(settings)), m_lock(platform::CreateLock()) {}

CServicePointSource::~CServicePointSource() {
    CServicePointSource::End();
    platform::DestroyLock(m_lock);
}

IPointSource::EStart CServicePointSource::Reach(IPointSink* sink, EReach how) {
    if (m_thread != nullptr) return EStart::kAlreadyStarted;
    if (m_lock == nullptr) return EStart::kFailed;
    m_sink = sink;
    m_ending.store(false);
    m_endEvent = platform::CreateManualResetEvent();
    if (m_endEvent == nullptr) return EStart::kFailed;
    // The first connection is made here, so that the caller knows at once
    // whether to read in-process instead.
    if (!Connect(how) || (m_thread = platform::StartThread(&ThreadMain, this)) == nullptr) {
        Disconnect();
        platform::CloseEvent(m_endEvent);
        m_endEvent = nullptr;
        return EStart::kFailed;
    }
    return EStart::kStarted;
}

void CServicePointSource::End() {
    if (m_thread == nullptr) return;
    m_ending.store(true);
    platform::SetEvent(m_endEvent);
    {
        platform::LockGuard guard(m_lock);
        if (m_channel != nullptr) platform::ShutdownChannel(m_channel);
    }
    // The thread's own end is not waited for: while a DLL unloads, the
    // loader lock holds a returning thread back. Its last act in this code
    // is seen instead, within the time its longest wait takes.
    const std::uint32_t limitMs = 2 * m_settings.connectWaitMs + 1000;
    platform::IClock& clock = platform::RealClock();
    const std::uint32_t start = clock.NowMs();
    while (platform::IsThreadRunning(m_thread) && clock.NowMs() - start < limitMs) clock.Sleep(1);
    // A thread that never got there keeps what it holds: the lesser harm.
    if (platform::IsThreadRunning(m_thread)) platform::TerminateThread(m_thread);
    platform::CloseThread(m_thread);
    m_thread = nullptr;
    Disconnect();
    // The thread let its rings go as it ended; one it never got to is let
    // go without a word to the sink.
    RetireRings(false);
    platform::CloseEvent(m_endEvent);
    m_endEvent = nullptr;
    m_inStroke = false;
}

void CServicePointSource::OpenContext(const padwire::ContextRecord& record) {
    OpenRegistered(record, nullptr);
}

void CServicePointSource::OpenRegistered(const padwire::ContextRecord& record,
                                         const ContextView* view) {
    platform::LockGuard guard(m_lock);
    Registration r;
    r.record = record;
    r.record.overlap = padwire::EOverlap::kKeep;
    r.record.raisedAtMs = RaisedNow();
    if (view != nullptr && view->policy != nullptr && view->queue) r.view = *view;
    m_contexts.push_back(std::move(r));
    if (m_channel != nullptr) SendOpenLocked(m_contexts.back());
}

CServicePointSource::Registration* CServicePointSource::FindLocked(std::uint64_t context) {
    for (Registration& r : m_contexts)
        if (r.record.context == context) return &r;
    return nullptr;
}

void CServicePointSource::SendOpenLocked(Registration& r) {
    // The delivery first: the service routes to the context from its open on.
    if (r.view && m_version >= padwire::kDeliveryVersion && !r.ring) {
        const std::uint32_t service = platform::ChannelPeerProcess(m_channel);
        padwire::ContextDelivery plan =
            PlanDelivery(*r.view, "", padwire::EPosting::kDirect, false);
        const std::array<std::uint32_t, 3> messages = DeliveryMessages(plan);
        const platform::EPeerPosts posts = platform::PeerPosting().LetPeerPost(
            r.view->owner, service, messages.data(), static_cast<std::uint32_t>(messages.size()));
        std::shared_ptr<CPointRingReader> ring =
            posts == platform::EPeerPosts::kBlocked ? nullptr : CPointRingReader::MakeShared();
        if (ring) {
            r.view->queue->AttachRing(ring);
            r.ring = std::move(ring);
            r.delivery = PlanDelivery(*r.view, r.ring->Token(),
                                      posts == platform::EPeerPosts::kDirect
                                          ? padwire::EPosting::kDirect
                                          : padwire::EPosting::kThroughChannel,
                                      r.cursorTold);
            SendLocked(r.delivery);
        }
        if (TraceOn())
            TraceLine("pad service: context %p: %s", static_cast<void*>(r.view->handle),
                      r.ring ? "its points through memory shared with the service, its messages "
                               "from the service"
                      : posts == platform::EPeerPosts::kBlocked
                          ? "its points on the channel: the service's messages would not reach "
                            "its window"
                          : "its points on the channel: no memory could be shared");
    }
    SendLocked(padwire::ContextOpen{r.record});
}

void CServicePointSource::SendDeliveryLocked(Registration& r) {
    if (!r.ring || !r.view || m_channel == nullptr) return;
    const padwire::ContextDelivery now =
        PlanDelivery(*r.view, r.ring->Token(), r.delivery.posting, r.cursorTold);
    std::vector<std::uint8_t> was;
    std::vector<std::uint8_t> is;
    padwire::Encode(r.delivery, was);
    padwire::Encode(now, is);
    if (was == is) return;
    // New numbers are let through too; the way the posts go stays as it
    // was found at the open.
    if (DeliveryMessages(now) != DeliveryMessages(r.delivery)) {
        const std::array<std::uint32_t, 3> messages = DeliveryMessages(now);
        platform::PeerPosting().LetPeerPost(r.view->owner, platform::ChannelPeerProcess(m_channel),
                                            messages.data(),
                                            static_cast<std::uint32_t>(messages.size()));
    }
    r.delivery = now;
    SendLocked(r.delivery);
}

// Never 0, which stands for the bottom.
std::uint32_t CServicePointSource::RaisedNow() {
    const std::uint32_t now = platform::Clock().NowMs();
    return now != 0 ? now : 1;
}

void CServicePointSource::UpdateContext(const padwire::ContextRecord& record) {
    platform::LockGuard guard(m_lock);
    const auto kept = std::find_if(m_contexts.begin(), m_contexts.end(), [&](const auto& c) {
        return c.record.context == record.context;
    });
    if (kept == m_contexts.end()) return;
    // The kept list runs bottom to top, as registering it again rebuilds
    // the order: a move is sent once, and the list records where the
    // context is now.
    padwire::ContextRecord now = record;
    now.overlap = padwire::EOverlap::kKeep;
    const bool toTop =
        record.overlap == padwire::EOverlap::kTop || (record.enabled && !kept->record.enabled);
    const bool toBottom = !toTop && record.overlap == padwire::EOverlap::kBottom;
    now.raisedAtMs = toTop ? RaisedNow() : toBottom ? 0 : kept->record.raisedAtMs;
    kept->record = now;
    if (toTop || toBottom) {
        Registration moved = std::move(*kept);
        m_contexts.erase(kept);
        m_contexts.insert(toTop ? m_contexts.end() : m_contexts.begin(), std::move(moved));
    }
    padwire::ContextRecord sent = now;
    sent.overlap = record.overlap;
    SendLocked(padwire::ContextUpdate{sent});
}

namespace {

padwire::ContextRecord RecordOf(const ContextView& view) {
    padwire::ContextRecord r;
    r.context = HandleValue(view.handle);
    r.ownerWindow = reinterpret_cast<std::uintptr_t>(view.owner);
    r.options = view.record.lcOptions;
    r.enabled = view.enabled;
    // A context that takes the whole pad whatever its input area (a
    // classic one) is weighed so by the service: an area of no extent.
    if (view.policy != nullptr && !view.policy->RoutesByInputArea()) return r;
    r.inOrgX = view.record.lcInOrgX;
    r.inOrgY = view.record.lcInOrgY;
    r.inExtX = view.record.lcInExtX;
    r.inExtY = view.record.lcInExtY;
    return r;
}

bool SameRecord(const padwire::ContextRecord& a, const padwire::ContextRecord& b) {
    return a.ownerWindow == b.ownerWindow && a.options == b.options && a.inOrgX == b.inOrgX &&
           a.inOrgY == b.inOrgY && a.inExtX == b.inExtX && a.inExtY == b.inExtY &&
           a.enabled == b.enabled;
}

}  // namespace

namespace {

// Which of the contexts both lists hold moved, for the order the table
// gives (bottom to top): one raised to the top or lowered to the bottom, as
// WTOverlap moves them, or, for anything else, all of them raised in turn.
std::vector<std::pair<std::uint64_t, padwire::EOverlap>> OrderMoves(
    const std::vector<std::uint64_t>& have, const std::vector<std::uint64_t>& want) {
    if (have == want || want.empty()) return {};
    std::vector<std::uint64_t> raised = have;
    raised.erase(std::find(raised.begin(), raised.end(), want.back()));
    raised.push_back(want.back());
    if (raised == want) return {{want.back(), padwire::EOverlap::kTop}};
    std::vector<std::uint64_t> lowered = have;
    lowered.erase(std::find(lowered.begin(), lowered.end(), want.front()));
    lowered.insert(lowered.begin(), want.front());
    if (lowered == want) return {{want.front(), padwire::EOverlap::kBottom}};
    std::vector<std::pair<std::uint64_t, padwire::EOverlap>> all;
    all.reserve(want.size());
    for (std::uint64_t c : want) all.push_back({c, padwire::EOverlap::kTop});
    return all;
}

}  // namespace

void CServicePointSource::MirrorContexts(const std::vector<ContextView>& topFirst) {
    std::vector<padwire::ContextRecord> known;
    {
        platform::LockGuard guard(m_lock);
        for (const Registration& r : m_contexts) known.push_back(r.record);
    }
    auto isKnown = [&known](std::uint64_t context) {
        return std::any_of(known.begin(), known.end(),
                           [context](const auto& c) { return c.context == context; });
    };
    std::vector<padwire::ContextRecord> now;  // bottom to top, as the kept list runs
    for (auto v = topFirst.rbegin(); v != topFirst.rend(); ++v) now.push_back(RecordOf(*v));
    auto isOpen = [&now](std::uint64_t context) {
        return std::any_of(now.begin(), now.end(),
                           [context](const auto& c) { return c.context == context; });
    };
    std::vector<std::uint64_t> have;
    std::vector<std::uint64_t> want;
    for (const padwire::ContextRecord& k : known) {
        if (!isOpen(k.context))
            CloseContext(k.context);
        else
            have.push_back(k.context);
    }
    for (const padwire::ContextRecord& r : now)
        if (isKnown(r.context)) want.push_back(r.context);
    for (const auto& [context, where] : OrderMoves(have, want)) {
        for (padwire::ContextRecord& r : now) {
            if (r.context != context) continue;
            padwire::ContextRecord moved = r;
            moved.overlap = where;
            UpdateContext(moved);
        }
    }
    for (auto v = topFirst.rbegin(); v != topFirst.rend(); ++v) {
        const padwire::ContextRecord r = RecordOf(*v);
        const auto k = std::find_if(known.begin(), known.end(),
                                    [&r](const auto& c) { return c.context == r.context; });
        if (k == known.end()) {
            OpenRegistered(r, &*v);
            continue;
        }
        if (!SameRecord(*k, r)) UpdateContext(r);
        // What the delivery says follows the context's policy and record.
        platform::LockGuard guard(m_lock);
        Registration* registered = FindLocked(r.context);
        if (registered != nullptr && registered->view) {
            registered->view = *v;
            SendDeliveryLocked(*registered);
        }
    }
    platform::LockGuard guard(m_lock);
    for (const padwire::ContextCursor& c : m_cursors.Update(topFirst)) SendCursorLocked(c);
}

void CServicePointSource::SendCursorLocked(const padwire::ContextCursor& cursor) {
    // A service too old to know system cursors would take it as a fault.
    if (m_version >= padwire::kPointerVersion) SendLocked(cursor);
}

void CServicePointSource::MirrorOverlap(HCTX handle, bool toTop) {
    padwire::ContextRecord moved;
    {
        platform::LockGuard guard(m_lock);
        const Registration* kept = FindLocked(HandleValue(handle));
        if (kept == nullptr) return;
        moved = kept->record;
    }
    moved.overlap = toTop ? padwire::EOverlap::kTop : padwire::EOverlap::kBottom;
    UpdateContext(moved);
}

void CServicePointSource::CloseContext(std::uint64_t context) {
    platform::LockGuard guard(m_lock);
    Registration* r = FindLocked(context);
    // What the ring holds stays fetchable (a one-at-a-time context that
    // supersedes this one takes its queue over).
    if (r != nullptr && r->ring) r->view->queue->DetachRing(r->ring.get());
    m_contexts.erase(
        std::remove_if(m_contexts.begin(), m_contexts.end(),
                       [context](const auto& c) { return c.record.context == context; }),
        m_contexts.end());
    SendLocked(padwire::ContextClose{context});
}

void CServicePointSource::ForgetContexts() {
    platform::LockGuard guard(m_lock);
    if (m_channel != nullptr) return;
    for (Registration& r : m_contexts)
        if (r.ring) r.view->queue->DetachRing(r.ring.get());
    m_contexts.clear();
}

void CServicePointSource::SendLocked(const padwire::Message& message) {
    if (m_channel == nullptr) return;  // sent with the rest once connected again
    // A failed write breaks the channel; the receiving thread sees it.
    SendServiceMessage(m_channel, message, kSendWaitMs);
}

bool CServicePointSource::TryConnectOnce() {
    std::uint16_t version = 0;
    platform::Channel channel = OpenServiceChannel(m_settings.address, m_settings.pointerBits,
                                                   m_settings.connectWaitMs, &version);
    if (channel == nullptr) return false;
    platform::LockGuard guard(m_lock);
    m_channel = channel;
    m_version = version;
    for (Registration& r : m_contexts) SendOpenLocked(r);
    for (const padwire::ContextCursor& cursor : m_cursors.All()) SendCursorLocked(cursor);
    m_connected = true;
    ++m_connections;
    return true;
}

bool CServicePointSource::Connect(EReach how) {
    if (TryConnectOnce()) return true;
    if (how == EReach::kIfAnswering) return false;
    if (!m_settings.serviceCommand.empty()) {
        std::vector<const char*> argv;
        for (const std::string& a : m_settings.serviceCommand) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        platform::StartDetachedProgram(argv.data());
    }
    // The service takes a moment to listen: tries at a steady pace, each
    // pause cut short by End.
    const std::uint32_t start = platform::Clock().NowMs();
    while (platform::Clock().NowMs() - start < m_settings.connectWaitMs) {
        if (platform::WaitEitherFor(m_endEvent, nullptr, m_settings.retryMs) == 0) return false;
        if (TryConnectOnce()) return true;
    }
    return false;
}

void CServicePointSource::Disconnect() {
    platform::Channel channel = nullptr;
    {
        platform::LockGuard guard(m_lock);
        channel = m_channel;
        m_channel = nullptr;
        m_connected = false;
    }
    platform::CloseChannel(channel);
}

unsigned CServicePointSource::ThreadMain(void* self) {
    static_cast<CServicePointSource*>(self)->ReceiveLoop();
    return 0;
}

void CServicePointSource::ReceiveLoop() {
    CFrameReader reader;
    std::uint8_t buffer[2048];
    while (!m_ending.load()) {
        if (!m_connected) {
            // Gone: the stroke under way ends here, then the service is
            // reached again (started again when it has to be). Every try
            // after the first waits, so a service that stays away costs
            // one attempt a pause.
            EndStrokeUnderWay();
            RetireRings(true);
            reader.Clear();
            if (!Connect(EReach::kStartingIt) &&
                platform::WaitEitherFor(m_endEvent, nullptr, m_settings.retryMs) == 0)
                break;
            continue;
        }
        const int n =
            platform::ReadChannel(ChannelOfReader(), buffer, sizeof buffer, platform::kWaitForever);
        bool broken = n < 0;
        if (!broken) reader.Append(buffer, static_cast<std::size_t>(n));
        padwire::Message message;
        while (!broken) {
            const padwire::EDecode r = reader.Next(&message);
            if (r == padwire::EDecode::kNeedMore) break;
            if (r == padwire::EDecode::kMalformed) {
                broken = true;
                break;
            }
            Deliver(message);
        }
        if (broken) Disconnect();
    }
    EndStrokeUnderWay();
    Disconnect();
    RetireRings(true);
}

void CServicePointSource::Deliver(const padwire::Message& message) {
    if (const auto* p = std::get_if<padwire::Point>(&message)) {
        // A stroke the service cut short (it restarted mid-stroke) shows
        // as a start without the end before it: that end is made here.
        if (p->where == EStrokePoint::kStrokeStart) EndStrokeUnderWay();
        if (p->where != EStrokePoint::kStrokeStart && !m_inStroke) return;
        auto point = std::make_unique<CLine>(p->x, p->y, p->width);
        point->m_speed = p->speed;
        point->m_aux1 = p->aux1;
        point->m_aux2 = p->aux2;
        point->m_time = p->time;
        if (p->where == EStrokePoint::kStrokeStart) m_routedContext = p->context;
        m_lastPoint = *point;
        m_lastPoint.m_time = p->time;
        m_inStroke = p->where != EStrokePoint::kStrokeEnd;
        m_sink->OnRoutedTo(p->context);
        m_sink->OnPoint(std::move(point), p->where);
    } else if (const auto* post = std::get_if<padwire::WindowPost>(&message)) {
        PostForService(*post);
    } else if (const auto* pull = std::get_if<padwire::RingPull>(&message)) {
        PullRing(pull->context);
    } else if (const auto* e = std::get_if<padwire::PenEvent>(&message)) {
        m_sink->OnPenEvent(e->event);
    } else if (const auto* s = std::get_if<padwire::ContextStatus>(&message)) {
        if (m_statusListener) m_statusListener(s->context, s->status);
    } else if (const auto* r = std::get_if<padwire::ContextRefused>(&message)) {
        // The context stays open here; only the pen does not come to it.
        if (TraceOn())
            TraceLine("pad service: context %p refused: %s",
                      static_cast<void*>(HandleOfValue(r->context)),
                      r->reason == padwire::ERefusal::kProcessFull
                          ? "this process has registered as many contexts as a process can open"
                          : "the service holds as many contexts as it can");
    }
}

// The end point of a stroke the service can no longer finish: at the last
// position, without pressure, stamped a step after the last point.
void CServicePointSource::EndStrokeUnderWay() {
    if (!m_inStroke) return;
    m_inStroke = false;
    auto end = std::make_unique<CLine>(m_lastPoint.m_x, m_lastPoint.m_y, 0);
    end->m_time = m_lastPoint.m_time + 1;
    m_sink->OnPoint(std::move(end), EStrokePoint::kStrokeEnd);
}

void CServicePointSource::RetireRings(bool endStrokes) {
    struct UnderWay {
        std::uint64_t context;
        CPointRingReader::Stroke stroke;
    };
    std::vector<UnderWay> ended;
    {
        platform::LockGuard guard(m_lock);
        for (Registration& r : m_contexts) {
            if (!r.ring) continue;
            r.view->queue->DetachRing(r.ring.get());
            r.cursorTold = r.cursorTold || r.ring->CursorTold();
            const CPointRingReader::Stroke stroke = r.ring->StrokeUnderWay();
            if (stroke.state != pointring::EStrokeState::kNone)
                ended.push_back({r.record.context, stroke});
            r.ring.reset();
            r.delivery = {};
        }
    }
    if (!endStrokes) return;
    // The service can no longer finish them: each ends here, at its last
    // position, without pressure, as a stroke on the channel ends.
    for (const UnderWay& u : ended) {
        m_sink->OnStrokeUnderWay(u.context,
                                 u.stroke.state == pointring::EStrokeState::kUnderWayEntered);
        auto end = std::make_unique<CLine>(u.stroke.x, u.stroke.y, 0);
        end->m_time = u.stroke.time + 1;
        m_sink->OnRoutedTo(u.context);
        m_sink->OnPoint(std::move(end), EStrokePoint::kStrokeEnd);
    }
}

void CServicePointSource::PostForService(const padwire::WindowPost& post) {
    platform::Window window = nullptr;
    {
        platform::LockGuard guard(m_lock);
        const Registration* r = FindLocked(post.context);
        // Only a message the delivery of one of this process's contexts
        // posts, and only to that context's owner.
        if (r == nullptr || !r->ring || r->delivery.posting != padwire::EPosting::kThroughChannel)
            return;
        const std::array<std::uint32_t, 3> messages = DeliveryMessages(r->delivery);
        if (std::find(messages.begin(), messages.end(), post.message) == messages.end()) return;
        window = r->view->owner;
    }
    platform::PostToWindow(window, post.message, static_cast<std::uintptr_t>(post.wParam),
                           static_cast<std::intptr_t>(post.lParam));
}

void CServicePointSource::PullRing(std::uint64_t context) {
    std::shared_ptr<CPacketQueue> queue;
    {
        platform::LockGuard guard(m_lock);
        const Registration* r = FindLocked(context);
        if (r == nullptr || !r->ring) return;
        queue = r->view->queue;
    }
    queue->TakeFromRing();
}
