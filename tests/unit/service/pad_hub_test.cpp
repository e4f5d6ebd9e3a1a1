// The service's hub: the protocol with each client, one overlap order across
// every client's contexts, each stroke whole to the one context the router
// picks, the point source run while any context is enabled, and clients that
// go or break forgotten; and the router's choice across processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "pad-service/stroke_router.h"
#include "unit/service/hub_fakes.h"
#include "wintab/wintab.h"

namespace {

constexpr std::uint32_t kForeground = 4321;

padwire::ContextRecord Record(std::uint64_t context, bool enabled,
                              padwire::EOverlap overlap = padwire::EOverlap::kKeep) {
    padwire::ContextRecord r;
    r.context = context;
    r.ownerWindow = context * 16;
    r.inExtX = 4075;
    r.inExtY = 2415;
    r.enabled = enabled;
    r.overlap = overlap;
    return r;
}

class PadHubTest : public ::testing::Test {
protected:
    PadHubTest() {
        HubSettings settings;
        settings.serviceProcessId = 77;
        settings.portNumber = 5;
        settings.lingerMs = 2000;
        settings.maxContextsPerProcess = 3;
        m_hub = std::make_unique<CPadHub>(
            m_source, m_router.Router(), [] { return kForeground; }, settings);
    }

    // A client that has said hello, speaking the first version unless told.
    void Connect(CRecordingClient& client, std::uint32_t pid, std::uint16_t version = 1) {
        m_hub->AddClient(&client, pid);
        ASSERT_TRUE(
            m_hub->OnClientMessage(&client, padwire::Hello{padwire::kMagic, 1, version, pid, 64}));
    }
    bool Open(CRecordingClient& client, std::uint64_t context, bool enabled = true) {
        return m_hub->OnClientMessage(&client, padwire::ContextOpen{Record(context, enabled)});
    }
    bool Update(CRecordingClient& client, const padwire::ContextRecord& r) {
        return m_hub->OnClientMessage(&client, padwire::ContextUpdate{r});
    }
    void Point(std::int32_t x, std::int32_t y, std::uint16_t w, EStrokePoint where) {
        auto p = std::make_unique<CLine>(x, y, w);
        p->m_time = 1000u + static_cast<std::uint32_t>(x);
        m_hub->OnPoint(std::move(p), where);
    }
    // One stroke of n points with pressure and its end point.
    void Stroke(int n, std::int32_t x0 = 10) {
        for (int i = 0; i < n; ++i)
            Point(x0 + i, 20, 100, i == 0 ? EStrokePoint::kStrokeStart : EStrokePoint::kStrokeMove);
        Point(x0 + n - 1, 20, 0, EStrokePoint::kStrokeEnd);
    }
    std::vector<std::uint64_t> OrderSeenByRouter() {
        m_router.m_calls.clear();
        Stroke(1);
        std::vector<std::uint64_t> order;
        for (const HubCandidate& c : m_router.m_calls.at(0).candidates)
            order.push_back(c.record.context);
        return order;
    }

    CCountingSource m_source;
    CRecordingRouter m_router;
    std::unique_ptr<CPadHub> m_hub;
};

TEST_F(PadHubTest, AHelloComesFirstAndOnce) {
    CRecordingClient c;
    m_hub->AddClient(&c, 10);
    EXPECT_FALSE(Open(c, 1));
    EXPECT_TRUE(m_hub->OnClientMessage(&c, padwire::Hello{padwire::kMagic, 1, 5, 10, 32}));
    const auto welcomes = c.All<padwire::Welcome>();
    ASSERT_EQ(welcomes.size(), 1u);
    EXPECT_EQ(welcomes[0].version, padwire::kVersionMax);
    EXPECT_EQ(welcomes[0].serviceProcessId, 77u);
    EXPECT_FALSE(m_hub->OnClientMessage(&c, padwire::Hello{}));
    EXPECT_FALSE(m_hub->OnClientMessage(&c, padwire::Welcome{1, 1}));  // the service's to send

    CRecordingClient newer;
    m_hub->AddClient(&newer, 11);
    EXPECT_FALSE(m_hub->OnClientMessage(
        &newer, padwire::Hello{padwire::kMagic, padwire::kVersionMax + 1, 9, 11, 64}));
    EXPECT_TRUE(newer.All<padwire::Welcome>().empty());
}

TEST_F(PadHubTest, AClientOfTheRingVersionIsOfferedTheRingRightAfterItsWelcome) {
    // With a ring: the offer names it, and the messages go through it from
    // the one after the offer on.
    CRecordingClient ringed;
    ringed.m_ringToken = "ring-7";
    m_hub->AddClient(&ringed, 10);
    ASSERT_TRUE(m_hub->OnClientMessage(
        &ringed, padwire::Hello{padwire::kMagic, 1, padwire::kRingVersion, 10, 32}));
    ASSERT_EQ(ringed.m_sent.size(), 2u);
    EXPECT_EQ(std::get<padwire::Welcome>(ringed.m_sent[0]).version, padwire::kRingVersion);
    EXPECT_STREQ(std::get<padwire::RingOffer>(ringed.m_sent[1]).token.data(), "ring-7");
    EXPECT_EQ(ringed.m_ringStartedAfter, std::vector<std::size_t>{2});

    // Where none can be made: an empty offer, and the channel stays.
    CRecordingClient plain;
    m_hub->AddClient(&plain, 11);
    ASSERT_TRUE(m_hub->OnClientMessage(
        &plain, padwire::Hello{padwire::kMagic, 1, padwire::kRingVersion, 11, 64}));
    ASSERT_EQ(plain.All<padwire::RingOffer>().size(), 1u);
    EXPECT_EQ(plain.All<padwire::RingOffer>()[0].token[0], 0);
    EXPECT_TRUE(plain.m_ringStartedAfter.empty());

    // An older client hears of no ring.
    CRecordingClient older;
    m_hub->AddClient(&older, 12);
    ASSERT_TRUE(m_hub->OnClientMessage(&older, padwire::Hello{padwire::kMagic, 1, 1, 12, 64}));
    EXPECT_EQ(older.m_offers, 0);
    EXPECT_TRUE(older.All<padwire::RingOffer>().empty());
}

TEST_F(PadHubTest, ContextsAreCheckedAndBounded) {
    CRecordingClient c;
    Connect(c, 10);
    EXPECT_TRUE(Open(c, 1));
    EXPECT_FALSE(Open(c, 1));                                           // the same handle twice
    EXPECT_FALSE(Update(c, Record(9, true)));                           // never opened
    EXPECT_TRUE(m_hub->OnClientMessage(&c, padwire::ContextClose{9}));  // harmless
    EXPECT_TRUE(Open(c, 2));
    EXPECT_TRUE(Open(c, 3));
    EXPECT_FALSE(Open(c, 4));  // beyond the bound for one process: dropped, as it always was
    // The same process over another connection counts with the first.
    CRecordingClient again;
    Connect(again, 10);
    EXPECT_FALSE(Open(again, 7));
    // Another client's handles are its own, even with the same values.
    CRecordingClient other;
    Connect(other, 11);
    EXPECT_TRUE(Open(other, 1));
    EXPECT_EQ(m_hub->ContextCount(), 4u);
}

// One process registering more than a process can open, over many
// connections: the rest is refused, each with a word to the connection that
// asked, which stays; an application that comes later registers its context
// and gets the pen.
TEST_F(PadHubTest, WhatAProcessMayRegisterIsBoundedAndRefusedWithAWord) {
    constexpr std::uint16_t kNow = padwire::kPortStateVersion;
    std::vector<std::unique_ptr<CRecordingClient>> flood;
    for (int n = 0; n < 4; ++n) {
        flood.push_back(std::make_unique<CRecordingClient>());
        Connect(*flood.back(), 10, kNow);
        for (std::uint64_t h = 1; h <= 3; ++h)
            EXPECT_TRUE(m_hub->OnClientMessage(
                flood.back().get(),
                padwire::ContextOpen{Record(100 * static_cast<std::uint64_t>(n) + h, false)}));
    }
    EXPECT_EQ(m_hub->ContextCount(), 3u);
    std::size_t refused = 0;
    for (const auto& c : flood) {
        EXPECT_EQ(c->m_drops, 0);
        for (const padwire::ContextRefused& r : c->All<padwire::ContextRefused>()) {
            EXPECT_EQ(r.reason, padwire::ERefusal::kProcessFull);
            ++refused;
        }
    }
    EXPECT_EQ(refused, 9u);
    // A refused context's changes are taken quietly.
    EXPECT_TRUE(Update(*flood.back(), Record(303, true)));

    CRecordingClient app;
    Connect(app, 20, kNow);
    ASSERT_TRUE(Open(app, 1));
    EXPECT_TRUE(app.All<padwire::ContextRefused>().empty());
    Stroke(2);
    EXPECT_EQ(app.All<padwire::Point>().size(), 3u);
}

// The service's own bound, when it is reached all the same, refuses the
// context with its own word.
TEST_F(PadHubTest, AFullServiceRefusesWithItsOwnWord) {
    HubSettings small;
    small.maxContexts = 2;
    m_hub = std::make_unique<CPadHub>(
        m_source, m_router.Router(), [] { return 0u; }, small);
    CRecordingClient a, b;
    Connect(a, 10, padwire::kPortStateVersion);
    Connect(b, 20, padwire::kPortStateVersion);
    ASSERT_TRUE(Open(a, 1));
    ASSERT_TRUE(Open(a, 2));
    ASSERT_TRUE(Open(b, 1));
    ASSERT_EQ(b.All<padwire::ContextRefused>().size(), 1u);
    EXPECT_EQ(b.All<padwire::ContextRefused>()[0].reason, padwire::ERefusal::kServiceFull);
    EXPECT_EQ(b.All<padwire::ContextRefused>()[0].context, 1u);
}

TEST_F(PadHubTest, OneOrderAcrossClientsNewAndNewlyEnabledOnTop) {
    CRecordingClient a, b;
    Connect(a, 10);
    Connect(b, 20);
    ASSERT_TRUE(Open(a, 1));
    ASSERT_TRUE(Open(b, 2));
    ASSERT_TRUE(Open(a, 3, false));
    EXPECT_EQ(OrderSeenByRouter(), (std::vector<std::uint64_t>{3, 2, 1}));
    // The router hears each context's process and the foreground's.
    EXPECT_EQ(m_router.m_calls[0].candidates[0].processId, 10u);
    EXPECT_EQ(m_router.m_calls[0].candidates[1].processId, 20u);
    EXPECT_EQ(m_router.m_calls[0].foreground, kForeground);
    ASSERT_TRUE(Update(a, Record(1, true, padwire::EOverlap::kTop)));
    EXPECT_EQ(OrderSeenByRouter(), (std::vector<std::uint64_t>{1, 3, 2}));
    ASSERT_TRUE(Update(a, Record(1, true, padwire::EOverlap::kBottom)));
    EXPECT_EQ(OrderSeenByRouter(), (std::vector<std::uint64_t>{3, 2, 1}));
    ASSERT_TRUE(Update(b, Record(2, false)));
    ASSERT_TRUE(Update(b, Record(2, true)));  // enabled again: on top
    EXPECT_EQ(OrderSeenByRouter(), (std::vector<std::uint64_t>{2, 3, 1}));
}

TEST_F(PadHubTest, ContextsRegisteredAgainTakeThePlaceTheirStampGives) {
    // A service started afresh: the clients come back in any order, each
    // context with the time it last went on top.
    CRecordingClient a, b;
    Connect(a, 10);
    Connect(b, 20);
    auto stamped = [](std::uint64_t context, std::uint32_t raisedAt) {
        padwire::ContextRecord r = Record(context, true);
        r.raisedAtMs = raisedAt;
        return padwire::ContextOpen{r};
    };
    ASSERT_TRUE(m_hub->OnClientMessage(&b, stamped(2, 500)));  // raised last
    ASSERT_TRUE(m_hub->OnClientMessage(&a, stamped(1, 300)));
    ASSERT_TRUE(m_hub->OnClientMessage(&a, stamped(3, 0)));  // lowered to the bottom
    ASSERT_TRUE(m_hub->OnClientMessage(&b, stamped(4, 400)));
    EXPECT_EQ(OrderSeenByRouter(), (std::vector<std::uint64_t>{2, 4, 1, 3}));
    // The counter's wrap does not turn the order round: 6 went on top 272 ms
    // after 5, across the wrap.
    CRecordingClient c;
    Connect(c, 30);
    ASSERT_TRUE(m_hub->OnClientMessage(&c, padwire::ContextClose{1}));
    for (std::uint64_t gone : {2u, 4u})
        ASSERT_TRUE(m_hub->OnClientMessage(&b, padwire::ContextClose{gone}));
    ASSERT_TRUE(m_hub->OnClientMessage(&a, padwire::ContextClose{1}));
    ASSERT_TRUE(m_hub->OnClientMessage(&a, stamped(5, 0xFFFFFF00u)));
    ASSERT_TRUE(m_hub->OnClientMessage(&b, stamped(6, 0x10u)));
    EXPECT_EQ(OrderSeenByRouter(), (std::vector<std::uint64_t>{6, 5, 3}));
}

TEST_F(PadHubTest, EachStrokeGoesWholeToTheContextTheRouterPicks) {
    CRecordingClient a, b;
    Connect(a, 10);
    Connect(b, 20);
    ASSERT_TRUE(Open(a, 1));
    ASSERT_TRUE(Open(b, 2));  // on top
    m_router.m_choose = [](const std::vector<HubCandidate>& c) {
        return c[0].record.context == 2 ? 1 : 0;  // context 1, beneath
    };
    Stroke(5);
    EXPECT_EQ(m_router.m_calls.size(), 1u);  // once a stroke, at its start
    const auto got = a.All<padwire::Point>();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_TRUE(b.All<padwire::Point>().empty());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].context, 1u);
    EXPECT_EQ(got[0].where, EStrokePoint::kStrokeStart);
    EXPECT_EQ(got[1].where, EStrokePoint::kStrokeMove);
    EXPECT_EQ(got[5].where, EStrokePoint::kStrokeEnd);
    EXPECT_EQ(got[2].x, 12);
    EXPECT_EQ(got[2].y, 20);
    EXPECT_EQ(got[2].width, 100);
    EXPECT_EQ(got[2].time, 1012u);
    EXPECT_EQ(got[5].width, 0);
    // The router's choice for the next stroke stands on its own.
    m_router.m_choose = nullptr;
    Stroke(3);
    EXPECT_EQ(b.All<padwire::Point>().size(), 4u);
    EXPECT_EQ(a.All<padwire::Point>().size(), 6u);
}

TEST_F(PadHubTest, AStrokeForNoContextGoesNowhere) {
    CRecordingClient a;
    Connect(a, 10);
    ASSERT_TRUE(Open(a, 1));
    m_router.m_choose = [](const std::vector<HubCandidate>&) { return -1; };
    Stroke(4);
    EXPECT_TRUE(a.All<padwire::Point>().empty());
    // Points with no stroke begun (the service started mid-stroke) too.
    m_router.m_choose = nullptr;
    Point(1, 1, 50, EStrokePoint::kStrokeMove);
    Point(1, 1, 0, EStrokePoint::kStrokeEnd);
    EXPECT_TRUE(a.All<padwire::Point>().empty());
}

TEST_F(PadHubTest, TheRestOfAStrokeWhoseContextWentIsNotDeliveredElsewhere) {
    struct Case {
        const char* what;
        std::function<bool(CPadHub&, CRecordingClient&)> go;
    };
    const Case cases[] = {
        {"client gone",
         [](CPadHub& hub, CRecordingClient& c) {
             hub.RemoveClient(&c);
             return true;
         }},
        {"context closed",
         [](CPadHub& hub, CRecordingClient& c) {
             return hub.OnClientMessage(&c, padwire::ContextClose{2});
         }},
    };
    for (const Case& c : cases) {
        m_hub = std::make_unique<CPadHub>(
            m_source, m_router.Router(), [] { return 0u; }, HubSettings{});
        CRecordingClient a, b;
        Connect(a, 10);
        Connect(b, 20);
        ASSERT_TRUE(Open(a, 1));
        ASSERT_TRUE(Open(b, 2));
        Point(1, 1, 9, EStrokePoint::kStrokeStart);
        ASSERT_TRUE(c.go(*m_hub, b)) << c.what;
        Point(2, 1, 9, EStrokePoint::kStrokeMove);
        Point(2, 1, 0, EStrokePoint::kStrokeEnd);
        EXPECT_EQ(b.All<padwire::Point>().size(), 1u) << c.what;
        EXPECT_TRUE(a.All<padwire::Point>().empty()) << c.what;
        Stroke(2);  // the next one is routed afresh, to the top that is left
        EXPECT_EQ(a.All<padwire::Point>().size(), 3u) << c.what;
    }
}

// Disabled and enabled again under the pen, as applications do at each
// focus change within themselves: the stroke under way stays whole with its
// context, and the next one is routed afresh.
TEST_F(PadHubTest, AStrokeStaysWithItsContextWhileItIsDisabled) {
    CRecordingClient a, b;
    Connect(a, 10);
    Connect(b, 20);
    ASSERT_TRUE(Open(a, 1));
    ASSERT_TRUE(Open(b, 2));
    Point(1, 1, 9, EStrokePoint::kStrokeStart);
    ASSERT_TRUE(Update(b, Record(2, false)));
    Point(2, 1, 9, EStrokePoint::kStrokeMove);
    ASSERT_TRUE(Update(b, Record(2, true)));
    Point(2, 1, 0, EStrokePoint::kStrokeEnd);
    EXPECT_EQ(b.All<padwire::Point>().size(), 3u);
    EXPECT_TRUE(a.All<padwire::Point>().empty());
    ASSERT_TRUE(Update(b, Record(2, false)));
    Stroke(2);
    EXPECT_EQ(a.All<padwire::Point>().size(), 3u);
    EXPECT_EQ(b.All<padwire::Point>().size(), 3u);
}

TEST_F(PadHubTest, TheSourceRunsWhileAnyContextIsEnabled) {
    CRecordingClient a, b;
    Connect(a, 10);
    Connect(b, 20);
    ASSERT_TRUE(Open(a, 1, false));
    EXPECT_EQ(m_source.m_runs, 0);
    ASSERT_TRUE(Update(a, Record(1, true)));
    EXPECT_EQ(m_source.m_runs, 1);
    ASSERT_TRUE(Open(b, 2));
    ASSERT_TRUE(Update(a, Record(1, false)));
    EXPECT_EQ(m_source.m_runs, 1);
    EXPECT_EQ(m_source.m_stops, 0);
    // The last enabled context goes with its client: the port lingers.
    m_hub->RemoveClient(&b);
    EXPECT_EQ(m_source.m_stops, 1);
    EXPECT_EQ(m_source.m_lastLingerMs, 2000u);
    ASSERT_TRUE(Update(a, Record(1, true)));
    EXPECT_EQ(m_source.m_runs, 2);
}

TEST_F(PadHubTest, OwnersHearTheirContextsPlaceInTheSharedOrder) {
    CRecordingClient a, b;
    Connect(a, 10);
    Connect(b, 20);
    ASSERT_TRUE(Open(a, 1));
    auto statusOf = [](const CRecordingClient& c, std::uint64_t context) {
        std::uint32_t last = 0xFFFF;
        for (const auto& s : c.All<padwire::ContextStatus>())
            if (s.context == context) last = s.status;
        return last;
    };
    EXPECT_EQ(statusOf(a, 1), CXS_ONTOP);
    ASSERT_TRUE(Open(b, 2));
    EXPECT_EQ(statusOf(b, 2), CXS_ONTOP);
    EXPECT_EQ(statusOf(a, 1), CXS_OBSCURED);
    const std::size_t heard = a.All<padwire::ContextStatus>().size();
    ASSERT_TRUE(m_hub->OnClientMessage(&b, padwire::InfoQuery{}));
    EXPECT_EQ(a.All<padwire::ContextStatus>().size(), heard);  // no change, no message
    m_hub->RemoveClient(&b);
    EXPECT_EQ(statusOf(a, 1), CXS_ONTOP);
}

// lcStatus says who gets the pen: the foreground process's enabled
// contexts come first, as the router weighs them, then the shared order. A
// change of the foreground is told at the next stroke's start, before its
// points.
TEST_F(PadHubTest, TheStatusFollowsTheForegroundRule) {
    std::uint32_t foreground = 0;
    m_hub = std::make_unique<CPadHub>(
        m_source, m_router.Router(), [&foreground] { return foreground; }, HubSettings{});
    CRecordingClient a, b;
    Connect(a, 10);
    Connect(b, 20);
    ASSERT_TRUE(Open(a, 1));
    ASSERT_TRUE(Open(b, 2));  // newest: on top of the shared order
    auto last = [](const CRecordingClient& c) {
        const auto all = c.All<padwire::ContextStatus>();
        return all.empty() ? 0xFFFFu : all.back().status;
    };
    EXPECT_EQ(last(a), CXS_OBSCURED);
    EXPECT_EQ(last(b), CXS_ONTOP);
    foreground = 10;
    Stroke(1);
    EXPECT_EQ(last(a), CXS_ONTOP);
    EXPECT_EQ(last(b), CXS_OBSCURED);
    // Told before the stroke's first point.
    const auto& sent = a.m_sent;
    const auto status = std::find_if(sent.begin(), sent.end(), [](const padwire::Message& m) {
        return std::holds_alternative<padwire::ContextStatus>(m) &&
               std::get<padwire::ContextStatus>(m).status == CXS_ONTOP;
    });
    const auto point = std::find_if(sent.begin(), sent.end(), [](const padwire::Message& m) {
        return std::holds_alternative<padwire::Point>(m);
    });
    EXPECT_LT(status, point);
    // A disabled context of the foreground gets no pen: the order decides.
    ASSERT_TRUE(Update(a, Record(1, false)));
    EXPECT_EQ(last(a), 0u);
    EXPECT_EQ(last(b), CXS_ONTOP);
}

// The reading follows the stored settings at every enable (an open that
// enables, a context enabled anew) and when a client says they changed,
// before the run that an enable may start; nothing else asks.
TEST_F(PadHubTest, TheReadingFollowsTheSettingsAtEveryEnable) {
    std::vector<std::string> calls;
    HubSettings settings;
    settings.followSettings = [&calls] { calls.push_back("follow"); };
    struct CNotingSource : CCountingSource {
        std::vector<std::string>* calls;
        void Run() override { calls->push_back("run"); }
    } source;
    source.calls = &calls;
    m_hub = std::make_unique<CPadHub>(
        source, m_router.Router(), [] { return 0u; }, settings);
    CRecordingClient a, b;
    Connect(a, 10);
    Connect(b, 20, padwire::kPortStateVersion);
    ASSERT_TRUE(Open(a, 1, false));
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(Update(a, Record(1, true)));
    EXPECT_EQ(calls, (std::vector<std::string>{"follow", "run"}));
    ASSERT_TRUE(Update(a, Record(1, true, padwire::EOverlap::kTop)));  // enabled already
    ASSERT_TRUE(Open(b, 2));
    EXPECT_EQ(calls, (std::vector<std::string>{"follow", "run", "follow"}));
    ASSERT_TRUE(m_hub->OnClientMessage(&b, padwire::SettingsChanged{}));
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back(), "follow");
}

// A query's answer: the port as the reading says it stands, a pad present
// only once bytes came; a client of the version that knows it hears the
// port's state after the rest of the answer.
TEST_F(PadHubTest, AQueryTellsThePortAsItStands) {
    padwire::PortState port;
    port.portNumber = 9;
    port.report.state = EPortState::kNotOpening;
    const char why[] = "error 2: no such file";
    std::copy(std::begin(why), std::end(why), port.report.reason.begin());
    HubSettings settings;
    settings.serviceProcessId = 77;
    settings.port = [&port] { return port; };
    m_hub = std::make_unique<CPadHub>(
        m_source, m_router.Router(), [] { return 0u; }, settings);
    CRecordingClient older, now;
    Connect(older, 10);
    Connect(now, 20, padwire::kPortStateVersion);
    ASSERT_TRUE(Open(now, 1));
    for (CRecordingClient* c : {&older, &now})
        ASSERT_TRUE(m_hub->OnClientMessage(c, padwire::InfoQuery{}));
    ASSERT_EQ(older.All<padwire::Info>().size(), 1u);
    EXPECT_EQ(older.All<padwire::Info>()[0].portNumber, 9);
    EXPECT_TRUE(older.All<padwire::Info>()[0].portOpen);
    EXPECT_FALSE(older.All<padwire::Info>()[0].padPresent);
    EXPECT_TRUE(older.All<padwire::PortState>().empty());
    // After the info and the mouse mode report, in the order of the
    // versions that added them.
    ASSERT_GE(now.m_sent.size(), 3u);
    const padwire::PortState told = now.All<padwire::PortState>().at(0);
    EXPECT_TRUE(std::holds_alternative<padwire::Info>(now.m_sent[now.m_sent.size() - 3]));
    EXPECT_TRUE(std::holds_alternative<padwire::MouseReport>(now.m_sent[now.m_sent.size() - 2]));
    EXPECT_TRUE(std::holds_alternative<padwire::PortState>(now.m_sent.back()));
    EXPECT_EQ(told.portNumber, 9);
    EXPECT_EQ(told.report.state, EPortState::kNotOpening);
    EXPECT_STREQ(told.report.reason.data(), why);
    port.report.state = EPortState::kPadAnswers;
    ASSERT_TRUE(m_hub->OnClientMessage(&older, padwire::InfoQuery{}));
    EXPECT_TRUE(older.All<padwire::Info>().back().padPresent);
}

TEST_F(PadHubTest, CutsGoToTheStrokesContextPadEventsToEveryClient) {
    CRecordingClient a, b, fresh;
    Connect(a, 10);
    Connect(b, 20);
    m_hub->AddClient(&fresh, 30);  // no hello yet: hears nothing
    ASSERT_TRUE(Open(a, 1));
    Point(1, 1, 9, EStrokePoint::kStrokeStart);
    m_hub->OnPenEvent(EPenEvent::kStrokeCut);
    // The stroke stays with its context after a cut.
    Point(2, 1, 9, EStrokePoint::kStrokeMove);
    Point(2, 1, 0, EStrokePoint::kStrokeEnd);
    ASSERT_EQ(a.All<padwire::PenEvent>().size(), 1u);
    EXPECT_EQ(a.All<padwire::PenEvent>()[0].context, 1u);
    EXPECT_EQ(a.All<padwire::Point>().size(), 3u);
    EXPECT_TRUE(b.All<padwire::PenEvent>().empty());
    m_hub->OnPenEvent(EPenEvent::kPadGone);
    for (CRecordingClient* c : {&a, &b}) {
        ASSERT_FALSE(c->All<padwire::PenEvent>().empty());
        EXPECT_EQ(c->All<padwire::PenEvent>().back().event, EPenEvent::kPadGone);
        EXPECT_EQ(c->All<padwire::PenEvent>().back().context, 0u);
    }
    EXPECT_TRUE(fresh.m_sent.empty());
    ASSERT_TRUE(m_hub->OnClientMessage(&b, padwire::InfoQuery{}));
    const auto info = b.All<padwire::Info>();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].serviceProcessId, 77u);
    EXPECT_EQ(info[0].portNumber, 5);
    EXPECT_TRUE(info[0].portOpen);
    EXPECT_FALSE(info[0].padPresent);
    EXPECT_EQ(info[0].clients, 3u);
    EXPECT_EQ(info[0].contexts, 1u);
}

TEST_F(PadHubTest, AClientThatCannotTakeMessagesIsDroppedAndSentNoMore) {
    CRecordingClient a;
    Connect(a, 10);
    ASSERT_TRUE(Open(a, 1));
    a.m_refuse = true;
    Stroke(3);
    EXPECT_EQ(a.m_drops, 1);  // once, at the first refusal
    a.m_refuse = false;
    Stroke(3);
    EXPECT_TRUE(a.All<padwire::Point>().empty());
}

}  // namespace

namespace {

TEST(StrokeRouter, ForegroundProcessFirstThenTheTopmostEnabledWhoseAreaHoldsThePoint) {
    // A pad of 4000 x 2000 lines: device (0, 0) is the pad's (2000, 1000).
    constexpr LONG kXLines = 4000;
    constexpr LONG kYLines = 2000;
    auto candidate = [](std::uint32_t pid, std::uint64_t context, bool enabled, LONG orgX = 0,
                        LONG extX = 4000) {
        HubCandidate c{pid, Record(context, enabled)};
        c.record.inOrgX = orgX;
        c.record.inExtX = extX;
        c.record.inExtY = 2000;
        return c;
    };
    const std::vector<HubCandidate> order = {candidate(10, 1, false),
                                             candidate(20, 2, true, 0, 1000),
                                             candidate(30, 3, true), candidate(10, 4, true)};
    struct Case {
        std::int32_t x;  // device units
        std::uint32_t foreground;
        int chosen;
    };
    const Case cases[] = {
        {0, 0, 2},       // the pad's middle: not in context 2's left quarter
        {-1500, 0, 1},   // the left quarter: context 2, the topmost enabled there
        {-1500, 99, 1},  // a foreground process without contexts changes nothing
        {-1500, 10, 3},  // the foreground's enabled context first
        {0, 30, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RouteStroke(order, CLine(c.x, 0, 50), c.foreground, kXLines, kYLines), c.chosen)
            << c.x << " " << c.foreground;
    EXPECT_EQ(RouteStroke({candidate(10, 1, false)}, CLine(0, 0, 50), 10, kXLines, kYLines), -1);
    EXPECT_EQ(RouteStroke({}, CLine(0, 0, 50), 0, kXLines, kYLines), -1);
}

}  // namespace
