// The service and the DLL's side of it over a real channel: the strokes of
// the service's source reach the top context's process only; a service that
// goes away mid-stroke leaves the client with the stroke ended, and the
// client connects again to the next service; a client that goes is
// forgotten while the others carry on; one service per address, gone a
// while after its last client.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "pad-service/pad_server.h"
#include "pad-service/scripted_source.h"
#include "service/service_handshake.h"
#include "service/service_or_local_source.h"
#include "service/service_point_source.h"
#include "support/hang_guard.h"
#include "support/scratch_dir.h"
#include "support/test_pad_address.h"
#include "unit/service/hub_fakes.h"

namespace {

using namespace std::chrono_literals;

// Runs pad services and their clients inside one test process, joined by a channel at an address
// each test makes for itself. A service plays a text script of pen points on its own thread once a
// context is enabled; a client opens contexts with it and passes what it receives to a recording
// sink. The points arrive while the test thread is busy elsewhere, so the tests poll for one state
// before they take the next step. The waits written into the scripts leave time for those steps,
// which makes their lengths part of what is tested.
class CRecordingSink : public IPointSink {
public:
    // The sink owns the point and frees it on return, so the values the tests compare are copied
    // out first.
    void OnPoint(std::unique_ptr<CLine> point, EStrokePoint where) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_points.push_back({point->m_x, point->m_y, point->m_width, where});
    }
    void OnPenEvent(EPenEvent event) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_events.push_back(event);
    }
    struct Got {
        std::int32_t x, y;
        std::uint16_t width;
        EStrokePoint where;
    };
    // Returns a copy made under the lock, so a test can index it while more points arrive. A copy
    // taken earlier does not grow; a test that expects more must ask again.
    std::vector<Got> Points() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_points;
    }
    // Takes the lock through Points(). The mutex is not recursive, so calling this with m_mutex
    // held would deadlock.
    std::size_t Count() { return Points().size(); }

private:
    std::mutex m_mutex;
    std::vector<Got> m_points;
    std::vector<EPenEvent> m_events;
};

// Polls every 5 ms until the condition holds or the limit has passed. The condition is tried
// before the clock is read, so one that is already true succeeds whatever the limit, and one that
// comes true during the last sleep still counts. It runs many times, so it must bear being
// repeated.
template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = std::chrono::milliseconds(kHangGuardMs)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<ScriptStep> Script(const std::string& text) {
    std::vector<ScriptStep> steps;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one. A bad script is reported as a failure, but the test goes on with whatever
    // steps were parsed.
    EXPECT_TRUE(ParseScript(text, &steps, &error)) << error;
    return steps;
}

// A service on a thread of its own, serving the address until it ends.
class CRunningService {
public:
    // Opens the address on the caller's thread, so Opened() has its final answer when the
    // constructor returns. Only a service that did open gets a thread; for any other, End() does
    // nothing and Ended() stays false.
    CRunningService(const std::string& address, const std::string& script,
                    std::uint32_t idleExitMs = 60000)
        : m_source(Script(script)) {
        PadServerSettings settings;
        settings.address = address;
        settings.idleExitMs = idleExitMs;
        // The service shares the test's process, so this is the id that a query is later expected
        // to report.
        settings.hub.serviceProcessId = platform::CurrentProcessId();
        m_server = std::make_unique<CPadServer>(
            m_source, m_router.Router(), [] { return 0u; }, settings);
        m_opened = m_server->Open();
        if (m_opened == EServerOpen::kOpen)
            m_thread = std::thread([this] {
                m_server->Serve();
                // Set only after Serve() has returned, whether by RequestEnd() or by idling out,
                // so Ended() tells of the serving and not of this object's life.
                m_ended = true;
            });
    }
    // The thread uses m_server and m_ended, so it has to be joined before any member is destroyed.
    // A std::thread destroyed while still joinable would also terminate the program.
    ~CRunningService() { End(); }
    void End() {
        if (m_thread.joinable()) {
            // Asked before the join, which would otherwise last until the service idles out, 60
            // seconds by default. After the join the thread is no longer joinable, so a second
            // End() does nothing.
            m_server->RequestEnd();
            m_thread.join();
        }
    }
    EServerOpen Opened() const { return m_opened; }
    bool Ended() const { return m_ended.load(); }
    CPadHub& Hub() { return m_server->Hub(); }
    CScriptedSource& Source() { return m_source; }

private:
    CScriptedSource m_source;
    CRecordingRouter m_router;
    std::unique_ptr<CPadServer> m_server;
    // Written before the thread starts and not changed afterwards, so it needs no lock; m_ended,
    // which the service's thread sets, is atomic.
    EServerOpen m_opened = EServerOpen::kFailed;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
};

padwire::ContextRecord Enabled(std::uint64_t context) {
    padwire::ContextRecord r;
    r.context = context;
    r.inExtX = 4075;
    r.inExtY = 2415;
    r.enabled = true;
    return r;
}

// Settings for a client at the test's address. A test that wants other times must change them
// before it constructs the client, which takes them in its constructor.
ServiceSourceSettings ClientSettings(const CTestPadAddress& address) {
    ServiceSourceSettings s;
    s.address = address.str();
    s.connectWaitMs = 1500;
    s.retryMs = 50;
    return s;
}

// Five steps reach the sink: four points with widths 90 to 93, then a zero width that lifts the
// pen. The 300 ms in front let a test register a second context after the first one has started
// the script.
const char kOneStroke[] =
    "wait 300\n"
    "point 10 20 90\npoint 11 21 91\npoint 12 22 92\npoint 13 23 93\npoint 0 0 0\n";

TEST(ServiceConnection, AnAwaitStepHoldsTheStrokeUntilItsFileExists) {
    CScratchDir dir("inkslab-await");
    const std::filesystem::path go = dir.Path() / "go";
    std::string error;
    std::vector<ScriptStep> steps;
    // An await without a file name is refused, and the error counts script lines from 1.
    EXPECT_FALSE(ParseScript("await\n", &steps, &error));
    EXPECT_EQ(error, "script line 1: not a step: await");
    CTestPadAddress address;
    CRunningService service(address.str(), "await " + go.string() + "\n" + kOneStroke);
    ASSERT_EQ(service.Opened(), EServerOpen::kOpen);
    CRecordingSink sink;
    CServicePointSource client(ClientSettings(address));
    ASSERT_EQ(client.Start(&sink), IPointSource::EStart::kStarted);
    client.OpenContext(Enabled(1));
    // The script must be running before the sleep begins, or the zero count after it would prove
    // nothing about the await step.
    ASSERT_TRUE(WaitFor([&] { return service.Source().RunCalls() == 1; }));
    std::this_thread::sleep_for(500ms);  // longer than the stroke's own wait
    EXPECT_EQ(sink.Count(), 0u);
    EXPECT_FALSE(service.Source().Played());
    // The temporary stream is closed at the end of this statement. The file's existence releases
    // the step; the script's own 300 ms wait still follows before the points.
    std::ofstream(go.string()).put('\n');
    ASSERT_TRUE(WaitFor([&] { return sink.Count() == 5; }));
}

TEST(ServiceConnection, NoServiceMeansNoSourceAndNoWait) {
    CTestPadAddress address;
    CRecordingSink sink;
    ServiceSourceSettings settings = ClientSettings(address);
    // Cut from 1500 ms so that the failing start is quick; the 2000 ms bound below leaves 1800 ms
    // for a slow machine.
    settings.connectWaitMs = 200;
    CServicePointSource client(settings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Start(&sink), IPointSource::EStart::kFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
    EXPECT_FALSE(client.Started());
}

TEST(ServiceConnection, TheTopContextsProcessGetsTheWholeStrokeTheOtherNone) {
    CTestPadAddress address;
    CRunningService service(address.str(), kOneStroke);
    ASSERT_EQ(service.Opened(), EServerOpen::kOpen);
    CRecordingSink below, top;
    // Declared after the sinks and the service, so the clients are destroyed first and never
    // outlive the sinks whose addresses they were given.
    CServicePointSource a(ClientSettings(address)), b(ClientSettings(address));
    ASSERT_EQ(a.Start(&below), IPointSource::EStart::kStarted);
    ASSERT_EQ(b.Start(&top), IPointSource::EStart::kStarted);
    a.OpenContext(Enabled(1));
    // The two clients have separate connections, so without this wait the service might register
    // context 2 before context 1, and the older-below, newer-on-top order would be left to chance.
    ASSERT_TRUE(WaitFor([&] { return service.Hub().ContextCount() == 1; }));
    b.OpenContext(Enabled(2));  // newer: on top
    ASSERT_TRUE(WaitFor([&] { return top.Count() == 5; }));
    ASSERT_TRUE(WaitFor([&] { return service.Source().Played(); }));
    // Gives a point wrongly sent to the lower client time to arrive before its count is expected
    // to be 0.
    std::this_thread::sleep_for(50ms);
    const auto got = top.Points();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].where, EStrokePoint::kStrokeStart);
    EXPECT_EQ(got[0].x, 10);
    EXPECT_EQ(got[3].width, 93);
    EXPECT_EQ(got[4].where, EStrokePoint::kStrokeEnd);
    EXPECT_EQ(got[4].x, 13);  // the end point lies where the pen lifted
    EXPECT_EQ(below.Count(), 0u);
    EXPECT_EQ(b.RoutedContext(), 2u);
    // Context 2 was enabled while the script was already running, and that must not start it a
    // second time.
    EXPECT_EQ(service.Source().RunCalls(), 1);
}

TEST(ServiceConnection, AServiceGoneMidStrokeEndsItAndTheClientComesBackToTheNext) {
    CTestPadAddress address;
    CRecordingSink sink;
    CServicePointSource client(ClientSettings(address));
    {
        // There is no lifting step, and the long wait keeps the script from finishing, so the
        // service is sure to end with the pen down.
        CRunningService first(address.str(), "wait 100\npoint 5 6 50\npoint 7 8 60\nwait 60000\n");
        ASSERT_EQ(first.Opened(), EServerOpen::kOpen);
        ASSERT_EQ(client.Start(&sink), IPointSource::EStart::kStarted);
        client.OpenContext(Enabled(1));
        ASSERT_TRUE(WaitFor([&] { return sink.Count() == 2; }));
    }  // the service ends with the pen down
    // No script step gives this third point: the client makes it from the last one, 7 8 60,
    // keeping the place and setting the width to 0.
    ASSERT_TRUE(WaitFor([&] { return sink.Count() == 3; }));
    auto got = sink.Points();
    EXPECT_EQ(got[2].where, EStrokePoint::kStrokeEnd);
    EXPECT_EQ(got[2].x, 7);
    EXPECT_EQ(got[2].width, 0);
    // The next service gets the context again and its strokes reach it.
    CRunningService second(address.str(), kOneStroke);
    ASSERT_EQ(second.Opened(), EServerOpen::kOpen);
    // Three points from the first service and its loss, plus five from the whole new stroke, make
    // 8. The test does not open the context again.
    ASSERT_TRUE(WaitFor([&] { return sink.Count() == 8; }));
    EXPECT_EQ(client.Connections(), 2);
    got = sink.Points();
    EXPECT_EQ(got[3].where, EStrokePoint::kStrokeStart);
    EXPECT_EQ(got[7].where, EStrokePoint::kStrokeEnd);
}

TEST(ServiceConnection, AClientThatGoesIsForgottenAndTheOthersCarryOn) {
    CTestPadAddress address;
    // The 600 ms run from the enabling of context 1 and must cover the second client's whole
    // visit. A stroke that began earlier would go to context 2, which is on top.
    CRunningService service(address.str(), "wait 600\npoint 1 1 9\npoint 1 1 0\n");
    ASSERT_EQ(service.Opened(), EServerOpen::kOpen);
    CRecordingSink stays;
    CServicePointSource a(ClientSettings(address));
    ASSERT_EQ(a.Start(&stays), IPointSource::EStart::kStarted);
    a.OpenContext(Enabled(1));
    {
        CRecordingSink goes;
        CServicePointSource b(ClientSettings(address));
        ASSERT_EQ(b.Start(&goes), IPointSource::EStart::kStarted);
        b.OpenContext(Enabled(2));  // on top, then gone with its process
        ASSERT_TRUE(WaitFor([&] { return service.Hub().ContextCount() == 2; }));
    }
    ASSERT_TRUE(WaitFor([&] { return service.Hub().ClientCount() == 1; }));
    // Read without waiting: a client's contexts must be gone by the time the client itself is no
    // longer counted.
    EXPECT_EQ(service.Hub().ContextCount(), 1u);
    ASSERT_TRUE(WaitFor([&] { return stays.Count() == 2; }));
}

TEST(ServiceConnection, OneServicePerAddressEndingAfterItsLastDriver) {
    CTestPadAddress address;
    // Idles out after 300 ms, so the 600 ms sleep below is twice the time in which an unheld
    // service would have ended.
    CRunningService service(address.str(), "", 300);
    ASSERT_EQ(service.Opened(), EServerOpen::kOpen);
    CRunningService second(address.str(), "");
    EXPECT_EQ(second.Opened(), EServerOpen::kAnotherRuns);
    {
        CRecordingSink sink;
        CServicePointSource client(ClientSettings(address));
        ASSERT_EQ(client.Start(&sink), IPointSource::EStart::kStarted);
        client.OpenContext(Enabled(1));
        client.CloseContext(1);
        std::this_thread::sleep_for(600ms);
        EXPECT_FALSE(service.Ended());  // a driver holds it, with or without a context
    }
    // Questions asked all the while keep it no longer.
    padwire::Info info;
    // A query goes out on every round, far more often than each 300 ms, so if queries counted as
    // drivers the service would never end and this would time out. Ended() is read only once a
    // query fails; both together show that nothing answers and that Serve() has returned.
    ASSERT_TRUE(
        WaitFor([&] { return !QueryPadService(address.str(), &info, 200) && service.Ended(); }));
    // Gone, and the address is free for the next one.
    CRunningService third(address.str(), "");
    // The first service's object still exists here, so the address is freed by the end of serving
    // and not by the destructor.
    EXPECT_EQ(third.Opened(), EServerOpen::kOpen);
}

TEST(ServiceConnection, ContextsOpenedWhileAwayAreRegisteredOnReconnection) {
    CTestPadAddress address;
    CRecordingSink sink;
    CServicePointSource client(ClientSettings(address));
    {
        CRunningService first(address.str(), "");
        ASSERT_EQ(client.Start(&sink), IPointSource::EStart::kStarted);
        client.OpenContext(Enabled(1));
        ASSERT_TRUE(WaitFor([&] { return first.Hub().ContextCount() == 1; }));
    }
    // The client must have noticed the loss first, so that the next two calls change only its own
    // list: from 1, to 1 and 2, to 2 alone. That list is what the second service should receive.
    ASSERT_TRUE(WaitFor([&] { return !client.Connected(); }));
    client.OpenContext(Enabled(2));
    client.CloseContext(1);
    CRunningService second(address.str(), "");
    ASSERT_TRUE(WaitFor([&] { return client.Connected(); }));
    ASSERT_TRUE(WaitFor([&] { return second.Hub().ContextCount() == 1; }));
}

}  // namespace

namespace {

TEST(ServiceConnection, AQueryTellsWhoHoldsThePort) {
    CTestPadAddress address;
    padwire::Info info;
    EXPECT_FALSE(QueryPadService(address.str(), &info, 200));
    CRunningService service(address.str(), "");
    ASSERT_EQ(service.Opened(), EServerOpen::kOpen);
    CRecordingSink sink;
    CServicePointSource client(ClientSettings(address));
    ASSERT_EQ(client.Start(&sink), IPointSource::EStart::kStarted);
    client.OpenContext(Enabled(1));
    // The count of contexts in the answer is checked below, so the context has to be registered
    // before the query is sent.
    ASSERT_TRUE(WaitFor([&] { return service.Hub().ContextCount() == 1; }));
    ASSERT_TRUE(QueryPadService(address.str(), &info, 2000));
    EXPECT_EQ(info.serviceProcessId, platform::CurrentProcessId());
    EXPECT_TRUE(info.portOpen);
    EXPECT_EQ(info.clients, 2u);  // the client and the query itself
    EXPECT_EQ(info.contexts, 1u);
}

}  // namespace

namespace {

// The handle is just a number cast to HCTX; the same number comes back as the context's id from
// RoutedContext().
ContextView View(std::uintptr_t handle, bool enabled) {
    ContextView v;
    v.handle = reinterpret_cast<HCTX>(handle);
    v.record.lcInExtX = 4075;
    v.record.lcInExtY = 2415;
    v.enabled = enabled;
    v.open = true;
    return v;
}

// Three strokes of two points each, 600 ms apart. After each one the test reads which context got
// it and hands over a new table, which has to reach the service before the next stroke starts.
TEST(ServiceConnection, TheDriversTableIsMirroredOrderIncluded) {
    CTestPadAddress address;
    CRunningService service(
        address.str(),
        "wait 400\npoint 1 1 9\npoint 1 1 0\nwait 600\npoint 2 2 9\npoint 2 2 0\n"
        "wait 600\npoint 3 3 9\npoint 3 3 0\n");
    ASSERT_EQ(service.Opened(), EServerOpen::kOpen);
    CRecordingSink sink;
    CServicePointSource client(ClientSettings(address));
    ASSERT_EQ(client.Start(&sink), IPointSource::EStart::kStarted);
    std::vector<std::uint64_t> routed;
    // Top first, as the table gives them: 30 on top.
    client.MirrorContexts({View(30, true), View(20, true), View(10, true)});
    ASSERT_TRUE(WaitFor([&] { return service.Hub().ContextCount() == 3; }));
    ASSERT_TRUE(WaitFor([&] { return sink.Count() == 2; }));
    routed.push_back(client.RoutedContext());
    // WTOverlap(10, TRUE).
    client.MirrorContexts({View(10, true), View(30, true), View(20, true)});
    ASSERT_TRUE(WaitFor([&] { return sink.Count() == 4; }));
    routed.push_back(client.RoutedContext());
    // WTOverlap(10, FALSE), and 20 closed.
    client.MirrorContexts({View(30, true), View(10, true)});
    ASSERT_TRUE(WaitFor([&] { return sink.Count() == 6; }));
    routed.push_back(client.RoutedContext());
    EXPECT_EQ(routed, (std::vector<std::uint64_t>{30, 10, 30}));
    EXPECT_EQ(service.Hub().ContextCount(), 2u);
}

}  // namespace

namespace {

// A DLL that read in-process because no service answered tries the
// service again at its next enable, and moves to one that answers: the
// in-process reader ends (its port and its lock go), the service reads.
TEST(ServiceConnection, AFallbackToInProcessTriesTheServiceAgainAtTheNextEnable) {
    CTestPadAddress address;
    auto local = std::make_unique<CCountingSource>();
    // Taken before the move below empties the pointer. The object then belongs to source, so the
    // reference is good for as long as source lives.
    CCountingSource& inProcess = *local;
    CServiceOrLocalSource source(ClientSettings(address), std::move(local));
    CRecordingSink sink;
    ASSERT_EQ(source.Start(&sink), IPointSource::EStart::kStarted);
    EXPECT_FALSE(source.UsingService());
    EXPECT_TRUE(inProcess.Started());

    // An enable with still no service to answer: the retry fails and the run goes to the
    // in-process source, its first.
    source.Run();
    EXPECT_FALSE(source.UsingService());
    EXPECT_EQ(inProcess.m_runs, 1);

    CRunningService service(address.str(), "");
    ASSERT_EQ(service.Opened(), EServerOpen::kOpen);
    source.Run();
    EXPECT_TRUE(source.UsingService());
    EXPECT_FALSE(inProcess.Started());
    EXPECT_EQ(inProcess.m_runs, 1);  // the enable went to the service
    source.MirrorContexts({View(10, true)});
    ASSERT_TRUE(WaitFor([&] { return service.Hub().ContextCount() == 1; }));
    // Needed before the scope closes: sink and service are declared after source, so they are
    // destroyed before it, while source was given the sink's address.
    source.End();
}

}  // namespace
