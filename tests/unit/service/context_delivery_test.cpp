// A context's delivery as the pad service makes it: the client plans it
// from the context's policy and record, the service writes the stroke into
// the context's ring and posts its messages with the numbers planned for
// that context, in the order its policy says (here through the channel, as
// on POSIX; the same messages go straight to the window where the service
// can post there).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/context_messages.h"
#include "core/context_mirror.h"
#include "core/point_ring.h"
#include "core/profile_policy.h"
#include "pad-service/context_delivery.h"
#include "platform/platform.h"
#include "service/delivery_plan.h"

namespace {

struct Post {
    std::uint32_t msg;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::uint32_t written;  // points in the ring when it was posted
    bool operator==(const Post&) const = default;
};

ContextView ViewOf(const CProfilePolicy& policy, std::uintptr_t handle, UINT msgBase,
                   UINT options) {
    ContextView v;
    v.handle = reinterpret_cast<HCTX>(handle);
    v.policy = &policy;
    v.record.lcMsgBase = msgBase;
    v.record.lcOptions = options;
    v.record.lcPktData = v.record.lcMoveMask = PK_X | PK_Y;
    v.enabled = v.open = true;
    return v;
}

// A stroke of three points through a delivery planned for the view; what
// was posted, and the serials the ring holds.
struct Delivered {
    std::vector<Post> posts;
    std::vector<std::uint32_t> serials;
};

Delivered Stroke(const ContextView& view) {
    Delivered out;
    std::shared_ptr<CPointRingReader> ring = CPointRingReader::MakeShared();
    EXPECT_NE(ring, nullptr);
    if (!ring) return out;
    ring->Begin(1);
    ring->SetRoom(pointring::kSlots);
    const padwire::ContextDelivery plan =
        PlanDelivery(view, ring->Token(), padwire::EPosting::kThroughChannel, false);
    std::unique_ptr<CContextDelivery> d =
        CContextDelivery::Open(plan, platform::CurrentProcessId());
    EXPECT_NE(d, nullptr);
    if (!d) return out;
    EXPECT_TRUE(d->TakeWindow(0x1234));
    const CContextDelivery::Send send = [&](const padwire::Message& m) {
        const auto* post = std::get_if<padwire::WindowPost>(&m);
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(post->context, HandleValue(view.handle));
        out.posts.push_back({post->message, post->wParam, post->lParam, ring->NextSerial() - 1});
    };
    const EStrokePoint stroke[] = {EStrokePoint::kStrokeStart, EStrokePoint::kStrokeMove,
                                   EStrokePoint::kStrokeEnd};
    int x = 100;
    for (EStrokePoint where : stroke) {
        auto point = std::make_unique<CLine>(x, x, where == EStrokePoint::kStrokeEnd ? 0 : 50);
        x += 10;
        EXPECT_TRUE(d->OnPoint(std::move(point), where, send));
    }
    CLine got;
    EStrokePoint where{};
    while (ring->Next(&got, &where)) out.serials.push_back(got.m_serial);
    return out;
}

constexpr std::int64_t kEnter = kProximityEnter;
constexpr std::int64_t kLeave = kProximityLeave;

TEST(ContextDelivery, TheServicePostsWhatEachContextsPolicyAndRecordSay) {
    const std::uintptr_t h = 0x10020;
    const auto lp = static_cast<std::int64_t>(h);
    struct Case {
        const char* name;
        ContextView view;
        std::vector<Post> posts;
    };
    const Case cases[] = {
        // The first point is in the ring before the enter; WT_CSRCHANGE once,
        // after it; each WT_PACKET carries its serial.
        {"standard at its own base, with messages and cursor messages",
         ViewOf(StandardPolicy(), h, 0x5000, CXO_MESSAGES | CXO_CSRMESSAGES),
         {{0x5005, h, kEnter, 1},
          {0x5007, 1, lp, 1},
          {0x5000, 1, lp, 1},
          {0x5000, 2, lp, 2},
          {0x5000, 3, lp, 3},
          {0x5005, h, kLeave, 3}}},
        {"another context at another base",
         ViewOf(StandardPolicy(), h, WT_DEFBASE, CXO_MESSAGES),
         {{WT_PROXIMITY, h, kEnter, 1},
          {WT_PACKET, 1, lp, 1},
          {WT_PACKET, 2, lp, 2},
          {WT_PACKET, 3, lp, 3},
          {WT_PROXIMITY, h, kLeave, 3}}},
        // Without CXO_MESSAGES the points are queued, and only the proximity
        // is posted.
        {"standard without CXO_MESSAGES",
         ViewOf(StandardPolicy(), h, 0x5000, 0),
         {{0x5005, h, kEnter, 1}, {0x5005, h, kLeave, 3}}},
        // Classic: at the default numbering whatever the base, the enter
        // before the first point is queued, WT_PACKET's wParam 1.
        {"classic",
         ViewOf(ClassicPolicy(), h, 0x5000, 0),
         {{WT_PROXIMITY, h, kEnter, 0},
          {WT_PACKET, 1, lp, 1},
          {WT_PACKET, 1, lp, 2},
          {WT_PACKET, 1, lp, 3},
          {WT_PROXIMITY, h, kLeave, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Delivered d = Stroke(c.view);
        EXPECT_EQ(d.posts, c.posts);
        EXPECT_EQ(d.serials, (std::vector<std::uint32_t>{1, 2, 3}));
    }
}

// A ring the application does not read: a classic context's queue has no
// bound, so the client is asked, once each time, to take the ring's points
// into the queue well before the ring fills; a standard context's bounded
// queue drops what does not fit and says so, as in-process.
TEST(ContextDelivery, AFullRingDoesWhatAFullQueueDoes) {
    struct Case {
        const CProfilePolicy* policy;
        int pulls;
        bool overflow;
    };
    for (const Case& c : {Case{&ClassicPolicy(), 2, false}, Case{&StandardPolicy(), 0, true}}) {
        SCOPED_TRACE(c.policy->Name());
        std::shared_ptr<CPointRingReader> ring = CPointRingReader::MakeShared();
        ASSERT_NE(ring, nullptr);
        ring->Begin(1);
        // What the client's queue gives: all the slots, or the bound's room.
        ring->SetRoom(c.policy == &ClassicPolicy() ? pointring::kSlots : 500);
        const ContextView view = ViewOf(*c.policy, 0x10020, WT_DEFBASE, CXO_MESSAGES);
        std::unique_ptr<CContextDelivery> d = CContextDelivery::Open(
            PlanDelivery(view, ring->Token(), padwire::EPosting::kThroughChannel, false),
            platform::CurrentProcessId());
        ASSERT_NE(d, nullptr);
        int pulls = 0;
        const CContextDelivery::Send send = [&](const padwire::Message& m) {
            pulls += std::holds_alternative<padwire::RingPull>(m);
        };
        auto stroke = [&](int points) {
            for (int i = 0; i < points; ++i)
                d->OnPoint(std::make_unique<CLine>(i, i, 50),
                           i == 0 ? EStrokePoint::kStrokeStart : EStrokePoint::kStrokeMove, send);
            d->OnPoint(std::make_unique<CLine>(0, 0, 0), EStrokePoint::kStrokeEnd, send);
        };
        stroke(3000);
        // The client takes what the ring holds, and the ring fills again.
        CLine got;
        EStrokePoint where{};
        while (ring->Next(&got, &where)) continue;
        ring->SetRoom(c.policy == &ClassicPolicy() ? pointring::kSlots : 500);
        stroke(3000);
        EXPECT_EQ(pulls, c.pulls);
        EXPECT_EQ(ring->TakeOverflow(), c.overflow);
    }
}

// The service takes no ring the client did not make, and no numbers of the
// system's own; it posts only to a window of the process that asked.
TEST(ContextDelivery, TheServiceRefusesWhatItMayNotPost) {
    std::shared_ptr<CPointRingReader> ring = CPointRingReader::MakeShared();
    ASSERT_NE(ring, nullptr);
    const ContextView view = ViewOf(StandardPolicy(), 0x10020, WT_DEFBASE, CXO_MESSAGES);
    const std::uint32_t self = platform::CurrentProcessId();
    padwire::ContextDelivery plan =
        PlanDelivery(view, ring->Token(), padwire::EPosting::kDirect, false);
    EXPECT_EQ(CContextDelivery::Open(plan, self + 1), nullptr);  // another process's name
    padwire::ContextDelivery system = plan;
    system.proximityMessage = 0x0010;  // WM_CLOSE
    EXPECT_EQ(CContextDelivery::Open(system, self), nullptr);
    padwire::ContextDelivery none = PlanDelivery(view, "", padwire::EPosting::kDirect, false);
    EXPECT_EQ(CContextDelivery::Open(none, self), nullptr);
    std::unique_ptr<CContextDelivery> d = CContextDelivery::Open(plan, self);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->TakeWindow(0));  // a window of no process
    // A later delivery may change the numbers, not the ring.
    padwire::ContextDelivery moved = plan;
    moved.packetMessage = 0x6000;
    EXPECT_TRUE(d->Update(moved));
    moved.ring[0] = 'x';
    EXPECT_FALSE(d->Update(moved));
}

}  // namespace
