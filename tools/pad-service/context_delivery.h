// One context's points and messages as the pad service delivers them
// itself: each point of a stroke routed to the context is written into the
// ring shared with the context's process, with its serial, and the messages
// that go with it are posted to the owner window, in the order and with the
// numbers the client's delivery says (the CStrokeDelivery rules the
// in-process dispatcher goes by). Where the service cannot post to the
// window itself (POSIX), it sends each message on the channel for the
// client to post.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/point_ring.h"
#include "core/stroke_delivery.h"
#include "service/wire_format.h"

class CContextDelivery {
public:
    // What the service sends the context's process on the channel.
    using Send = std::function<void(const padwire::Message&)>;

    // The delivery through the ring the client process made; null when the
    // ring cannot be taken or a message number is not one the service posts
    // (below WM_USER, or beyond 16 bits).
    static std::unique_ptr<CContextDelivery> Open(const padwire::ContextDelivery& delivery,
                                                  std::uint32_t clientProcess);
    CContextDelivery(const CContextDelivery&) = delete;
    CContextDelivery& operator=(const CContextDelivery&) = delete;

    // What a later delivery of the same ring says; false when it names
    // another ring or posts another way.
    bool Update(const padwire::ContextDelivery& delivery);
    // The owner window, as the context's record names it: false when the
    // service is to post to it itself and it is not the client process's.
    bool TakeWindow(std::uint64_t window);
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // A point of the stroke routed to the context; false when the ring is
    // spoilt (the client broke its rules and is to be dropped).
    bool OnPoint(std::unique_ptr<CLine> point, EStrokePoint where, const Send& send);
    // The stroke under way is cut (the reading stopped while the pen pressed).
    void OnCut(const Send& send);

private:
    class CTarget;
    CContextDelivery() = default;

    std::unique_ptr<CPointRingWriter> m_ring;
    padwire::ContextDelivery m_delivery;
    DeliveryRules m_rules;
    std::uint32_t m_clientProcess = 0;
    std::uint64_t m_window = 0;
    bool m_enabled = true;
    bool m_pullAsked = false;
    CStrokeDelivery m_stroke;
};
