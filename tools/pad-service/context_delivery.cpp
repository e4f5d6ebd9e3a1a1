#include "pad-service/context_delivery.h"

#include <cstring>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "service/delivery_plan.h"

namespace {

// The numbers the service posts: an application's own messages, never the
// system's (a client names its numbers, and the service posts them).
constexpr std::uint32_t kFirstApplicationMessage = 0x0400;  // WM_USER
constexpr std::uint32_t kLastMessage = 0xFFFF;

bool Postable(const padwire::ContextDelivery& d) {
    for (std::uint32_t m : DeliveryMessages(d))
        if (m < kFirstApplicationMessage || m > kLastMessage) return false;
    return true;
}

platform::Window WindowOf(std::uint64_t value) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a window is a value of the system's
    return reinterpret_cast<platform::Window>(static_cast<std::uintptr_t>(value));
}

}  // namespace

// The ring is the context's queue, the window (or the channel) its owner.
class CContextDelivery::CTarget final : public IDeliveryTarget {
public:
    CTarget(CContextDelivery& delivery, const Send& send) : m_delivery(delivery), m_send(send) {}

    std::optional<std::uint32_t> Queue(std::unique_ptr<CLine> point) override {
        CPointRingWriter& ring = *m_delivery.m_ring;
        ring.CountPoint(platform::Clock().NowMs());
        std::uint32_t serial = 0;
        const CPointRingWriter::EWrite written = ring.Write(*point, m_where, &serial);
        if (written == CPointRingWriter::EWrite::kWritten) {
            AskPullWhenFilling();
            return serial;
        }
        // A full bounded queue drops the point and says so at the next
        // packet; an unbounded one is asked to be read well before it fills.
        if (written == CPointRingWriter::EWrite::kFull) ring.MarkOverflow();
        return std::nullopt;
    }
    void Post(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (m_delivery.m_delivery.posting == padwire::EPosting::kDirect) {
            platform::PostToWindow(WindowOf(m_delivery.m_window), msg, wParam, lParam);
            return;
        }
        m_send(padwire::WindowPost{m_delivery.m_delivery.context, msg,
                                   static_cast<std::uint64_t>(wParam),
                                   static_cast<std::int64_t>(lParam)});
    }
    void SetWhere(EStrokePoint where) { m_where = where; }

private:
    void AskPullWhenFilling() {
        if ((m_delivery.m_delivery.flags & padwire::kBoundedQueue) != 0) return;
        const std::uint32_t held = m_delivery.m_ring->Held();
        if (held >= pointring::kSlots / 2 && !m_delivery.m_pullAsked) {
            m_delivery.m_pullAsked = true;
            m_send(padwire::RingPull{m_delivery.m_delivery.context});
        } else if (held < pointring::kSlots / 4) {
            m_delivery.m_pullAsked = false;
        }
    }

    CContextDelivery& m_delivery;
    const Send& m_send;
    EStrokePoint m_where = EStrokePoint::kStrokeMove;
};

std::unique_ptr<CContextDelivery> CContextDelivery::Open(const padwire::ContextDelivery& delivery,
                                                         std::uint32_t clientProcess) {
    if (delivery.ring[0] == 0 || !Postable(delivery)) return nullptr;
    std::unique_ptr<CPointRingWriter> ring =
        CPointRingWriter::OpenShared(delivery.ring.data(), clientProcess);
    if (!ring) return nullptr;
    std::unique_ptr<CContextDelivery> d(new CContextDelivery);
    d->m_ring = std::move(ring);
    d->m_delivery = delivery;
    d->m_rules = RulesOfDelivery(delivery);
    d->m_clientProcess = clientProcess;
    if ((delivery.flags & padwire::kCursorTold) != 0) d->m_stroke.SetCursorTold();
    return d;
}

bool CContextDelivery::Update(const padwire::ContextDelivery& delivery) {
    if (std::strncmp(delivery.ring.data(), m_delivery.ring.data(), m_delivery.ring.size()) != 0 ||
        delivery.posting != m_delivery.posting || !Postable(delivery))
        return false;
    m_delivery = delivery;
    m_rules = RulesOfDelivery(delivery);
    return true;
}

bool CContextDelivery::TakeWindow(std::uint64_t window) {
    // The service posts only to a window of the process that asked.
    if (m_delivery.posting == padwire::EPosting::kDirect &&
        platform::WindowProcessId(WindowOf(window)) != m_clientProcess)
        return false;
    m_window = window;
    return true;
}

bool CContextDelivery::OnPoint(std::unique_ptr<CLine> point, EStrokePoint where, const Send& send) {
    if (m_ring->Spoilt()) return false;
    CTarget target(*this, send);
    m_ring->MarkDelivered();
    // Where the stroke stands, for an end the client makes if the service
    // goes before it.
    const std::int32_t x = point->m_x;
    const std::int32_t y = point->m_y;
    const std::uint32_t time = point->m_time;
    // A classic context disabled under its stroke: the rest of the stroke
    // is cut, as closing the port cuts it in its process.
    if (!m_enabled && (m_delivery.flags & padwire::kDisableCutsStroke) != 0) {
        m_stroke.Cut(m_rules, target);
    } else if (const CStrokeDelivery::EStep step = m_stroke.Take(where, m_rules);
               step != CStrokeDelivery::EStep::kDrop) {
        target.SetWhere(where);
        m_stroke.Deliver(std::move(point), where, step, m_rules, target);
    }
    if (m_stroke.CursorTold()) m_ring->MarkCursorTold();
    m_ring->SetStroke(!m_stroke.InStroke() ? pointring::EStrokeState::kNone
                      : m_stroke.Entered() ? pointring::EStrokeState::kUnderWayEntered
                                           : pointring::EStrokeState::kUnderWay,
                      x, y, time);
    return !m_ring->Spoilt();
}

void CContextDelivery::OnCut(const Send& send) {
    CTarget target(*this, send);
    m_stroke.Cut(m_rules, target);
    m_ring->SetStroke(pointring::EStrokeState::kNone, 0, 0, 0);
}
