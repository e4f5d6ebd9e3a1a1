// The driver reading the pad through the pad service (natively, with the
// service program beside the test and a pad on a pseudo-terminal): used for
// every context but those of an explicitly classic process, with PadService
// "on" (nothing is registered natively); then the service, not this
// process, holds the port, the points reach the context's window as they do
// from the in-process reader, each context keeps its own profile's answers,
// and the order across every process decides lcStatus and WT_CTXOVERLAP.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "acquisition/acquisition_worker.h"
#include "config/key.h"
#include "core/driver.h"
#include "entry/module.h"
#include "entry/service_choice.h"
#include "service/service_handshake.h"
#include "service/service_or_local_source.h"
#include "service/service_point_source.h"
#include "support/hang_guard.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "support/pty_pad.h"
#include "support/recording_window.h"
#include "support/scratch_dir.h"
#include "support/test_pad_address.h"
#include "wintab/wintab_api.h"

namespace {

constexpr int kPort = 7;

template <typename F>
bool WaitFor(F done, int ms = kHangGuardMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int Count(const std::vector<RecordedMessage>& messages, UINT msg) {
    int n = 0;
    for (const RecordedMessage& m : messages) n += m.msg == msg;
    return n;
}

// The settings file that both this process and the service it starts read.
class CServiceSettings {
public:
    CServiceSettings(const char* compatibility, const char* padService)
        : m_compatibility(compatibility), m_padService(padService) {
        Write(kPort);
        ::setenv("INKSLAB_REGISTRY", m_path.c_str(), 1);
        ::setenv("INKSLAB_PAD_ADDRESS", m_address.c_str(), 1);
        // A port no pseudo-terminal stands for names no device at all.
        ::setenv("INKSLAB_DEV_DIR", m_dir.Path().c_str(), 1);
    }
    ~CServiceSettings() {
        ::unsetenv("INKSLAB_PAD_ADDRESS");
        ::unsetenv("INKSLAB_DEV_DIR");
    }
    const CTestPadAddress& Address() const { return m_address; }
    void Write(int port) const {
        std::ofstream out(m_path);
        out << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"
               "\"protocolMode\"=\"1\"\n\"bsPortNumber\"=\"COM"
            << port << "\"\n\"bsSumLen\"=\"4\"\n";
        if (m_compatibility) out << "\"Compatibility\"=\"" << m_compatibility << "\"\n";
        if (m_padService) out << "\"PadService\"=\"" << m_padService << "\"\n";
    }

private:
    CScratchDir m_dir{"inkslab-service-driver"};
    const std::string m_path = (m_dir.Path() / "registry.reg").string();
    const char* m_compatibility;
    const char* m_padService;
    CTestPadAddress m_address;
};

TEST(ServiceDriver, EveryContextButAnExplicitlyClassicOneUsesTheServiceWithTheSettingOn) {
    struct Case {
        const char* compatibility;
        const char* padService;
        bool wideCallFirst;
        bool service;
    };
    const Case cases[] = {{"standard", "on", false, true},
                          {nullptr, "on", true, true},   // auto: standard after a W call
                          {nullptr, "on", false, true},  // auto: classic, through the service too
                          {"auto", "on", false, true},
                          {"standard", nullptr, false, false},
                          {"standard", "off", false, false},
                          {nullptr, "off", false, false},
                          {"classic", "on", true, false}};
    for (const Case& c : cases) {
        const std::string name = std::string(c.compatibility ? c.compatibility : "-") + " " +
                                 (c.padService ? c.padService : "-") +
                                 (c.wideCallFirst ? " wide" : "");
        CServiceSettings settings(c.compatibility, c.padService);
        ASSERT_TRUE(DriverLoad());
        // The in-process reader is there either way.
        EXPECT_NE(InProcessWorker(), nullptr);
        if (c.wideCallFirst) WTInfoW(0, 0, nullptr);
        CRecordingWindow window;
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext(WT_DEFBASE);
        HCTX h = WTOpenA(window.Handle(), &ctx, 0);
        ASSERT_NE(h, nullptr) << name;
        CServiceOrLocalSource* either = ServiceSource();
        EXPECT_EQ(either != nullptr && either->UsingService(), c.service) << name;
        WTClose(h);
        DriverUnload();
    }
}

// What decides is the process's effective Compatibility, the value the
// driver holds once it has loaded (a per-program one included), not what
// the global setting says.
TEST(ServiceDriver, TheEffectiveCompatibilityDecides) {
    CServiceSettings settings("standard", "on");
    struct Case {
        ECompatibility effective;
        bool service;
    };
    for (const Case c : {Case{ECompatibility::Auto, true}, Case{ECompatibility::Standard, true},
                         Case{ECompatibility::Classic, false}}) {
        DriverState effective;
        effective.eCompatibility = c.effective;
        const BYTE key[kKeyLength] = {};
        CDriver driver(effective, {}, std::make_unique<CAcquisitionWorker>(effective, key));
        CKey settingsKey;
        EXPECT_EQ(ChooseServiceSource(driver, settingsKey) != nullptr, c.service)
            << static_cast<int>(c.effective);
    }
}

// A classic context (auto, an application that calls only A entry points)
// through the service keeps its own answers in its own process: this
// driver's messages, the whole pad whatever its input area; its WTEnable(0)
// ends this process's demand and leaves the port to the service. One that
// moves to the standard policy is weighed by its input area.
TEST(ServiceDriver, AClassicContextThroughTheServiceKeepsItsOwnAnswers) {
    CServiceSettings settings(nullptr, "on");
    CPtyPad pad(kPort, "/tmp/inkslab-service-classic" + std::to_string(::getpid()));
    ASSERT_TRUE(pad.Plug());
    ASSERT_TRUE(DriverLoad());
    CRecordingWindow window;
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    // An input area the pen never reaches: a classic context takes the
    // whole pad all the same.
    ctx.lcInOrgX = 4000;
    ctx.lcInExtX = 10;
    ctx.lcInExtY = 10;
    HCTX h = WTOpenA(window.Handle(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    CServiceOrLocalSource* either = ServiceSource();
    ASSERT_NE(either, nullptr);
    EXPECT_TRUE(either->UsingService());
    padwire::Info info;
    auto contexts = [&](bool portWanted) {
        return QueryPadService(settings.Address().str(), &info, 1000) && info.contexts == 1 &&
               info.portOpen == portWanted;
    };
    ASSERT_TRUE(WaitFor([&] { return contexts(true); }));
    EXPECT_EQ(info.portNumber, kPort);
    std::size_t points = 0;
    for (int n = 1; n <= 5000 && points < 100; ++n) {
        ASSERT_TRUE(pad.Write(padframes::LongFrame(n % 2000, 50, 90, n, 0, true)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (n % 20 == 0) points += CLoadedDriver::TakeQueue().size();
    }
    ASSERT_TRUE(WaitFor([&] { return Count(window.Messages(), WT_PROXIMITY) >= 2; }));
    EXPECT_GE(points, 100u);
    // This driver's numbering at base 0 and wParam 1, with no CXO_MESSAGES.
    bool packetMessages = false;
    for (const RecordedMessage& m : window.Messages()) {
        if (m.msg != WT_PACKET) continue;
        packetMessages = true;
        EXPECT_EQ(m.wParam, 1u);
    }
    EXPECT_TRUE(packetMessages);
    EXPECT_EQ(WTEnable(h, 0), 1);
    ASSERT_TRUE(WaitFor([&] { return contexts(false); }));
    EXPECT_NE(info.serviceProcessId, platform::CurrentProcessId());
    EXPECT_EQ(WTClose(h), 1);

    // Treated as a standard context before anything reached it (its queue
    // size set right after the open), a classic context moves to the
    // standard policy, and the service weighs it by its input area from then
    // on: raised on top, it lets a stroke outside its area go to the context
    // beneath, which takes the whole pad.
    HCTX moved = WTOpenA(window.Handle(), &ctx, 1);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(WTQueueSizeSet(moved, 64), 1);
    LOGCONTEXTA whole = CLoadedDriver::MakeContext(WT_DEFBASE);
    HCTX catcher = WTOpenA(window.Handle(), &whole, 1);
    ASSERT_NE(catcher, nullptr);
    ASSERT_EQ(WTOverlap(moved, 1), 1);
    // The service has the order once it says so.
    ASSERT_TRUE(WaitFor([&] {
        LOGCONTEXTA got{};
        return WTGetA(moved, &got) && got.lcStatus == static_cast<UINT>(CXS_ONTOP);
    }));
    UINT oldest = 0, newest = 0;
    for (int n = 1; n <= 5000 && !WTQueuePacketsEx(catcher, &oldest, &newest); ++n) {
        ASSERT_TRUE(pad.Write(padframes::LongFrame(n % 2000, 50, 90, n, 0, true)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(WTQueuePacketsEx(catcher, &oldest, &newest));
    EXPECT_FALSE(WTQueuePacketsEx(moved, &oldest, &newest));
    EXPECT_EQ(WTClose(catcher), 1);
    EXPECT_EQ(WTClose(moved), 1);
    DriverUnload();
}

// A context of another process on top makes this one obscured, and
// WTOverlap brings it back on top across every process: lcStatus says so
// and the owner hears each change.
TEST(ServiceDriver, TheOrderAcrossProcessesDecidesTheStatus) {
    CServiceSettings settings("standard", "on");
    ASSERT_TRUE(DriverLoad());
    CRecordingWindow window;
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext(WT_DEFBASE);
    HCTX h = WTOpenA(window.Handle(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    auto status = [h] {
        LOGCONTEXTA got{};
        return WTGetA(h, &got) ? got.lcStatus : ~0u;
    };
    auto overlaps = [&window] {
        std::vector<std::intptr_t> statuses;
        for (const RecordedMessage& m : window.Messages())
            if (m.msg == WT_CTXOVERLAP) statuses.push_back(m.lParam);
        return statuses;
    };
    padwire::Info info;
    ASSERT_TRUE(WaitFor([&] {
        return QueryPadService(settings.Address().str(), &info, 1000) && info.contexts == 1;
    }));
    EXPECT_EQ(status(), static_cast<UINT>(CXS_ONTOP));

    ServiceSourceSettings other;
    other.address = settings.Address().str();
    CServicePointSource otherProcess(other);
    struct CNoSink : IPointSink {
        void OnPoint(std::unique_ptr<CLine>, EStrokePoint) override {}
        void OnPenEvent(EPenEvent) override {}
    } sink;
    ASSERT_EQ(otherProcess.Start(&sink), IPointSource::EStart::kStarted);
    padwire::ContextRecord theirs;
    theirs.context = 0x7777;
    theirs.inExtX = 4075;
    theirs.inExtY = 2415;
    theirs.enabled = true;
    otherProcess.OpenContext(theirs);  // newest: on top of every process's
    ASSERT_TRUE(WaitFor([&] { return status() == static_cast<UINT>(CXS_OBSCURED); }));
    ASSERT_TRUE(WaitFor([&] { return !overlaps().empty(); }));
    EXPECT_EQ(overlaps().back(), CXS_OBSCURED);

    EXPECT_EQ(WTOverlap(h, 1), 1);
    ASSERT_TRUE(WaitFor([&] { return status() == static_cast<UINT>(CXS_ONTOP); }));
    ASSERT_TRUE(WaitFor([&] { return overlaps().size() == 2; }));
    EXPECT_EQ(overlaps().back(), CXS_ONTOP);
    otherProcess.End();
    EXPECT_EQ(WTClose(h), 1);
    DriverUnload();
}

// A port fixed while an application is open is used at once: the service
// reads the pad's settings again at every enable, of any context, and when
// the settings window says it stored new ones, and moves to the new port
// (the same service, its clients kept).
TEST(ServiceDriver, ChangedPadSettingsAreReadAtEveryEnableAndWhenTheWindowSaysSo) {
    CServiceSettings settings("standard", "on");
    ASSERT_TRUE(DriverLoad());
    CRecordingWindow window;
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext(WT_DEFBASE);
    HCTX h = WTOpenA(window.Handle(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    padwire::Info info;
    auto serving = [&](int port, std::uint32_t contexts) {
        return QueryPadService(settings.Address().str(), &info, 1000) &&
               info.contexts == contexts && info.portNumber == port;
    };
    ASSERT_TRUE(WaitFor([&] { return serving(kPort, 1); }));
    const std::uint32_t service = info.serviceProcessId;
    // No device there: the port does not open, for the system's reason, and
    // no pad is present.
    padwire::PortState port;
    bool told = false;
    ASSERT_TRUE(WaitFor([&] {
        return QueryPadService(settings.Address().str(), &info, 1000, nullptr, nullptr, &port,
                               &told) &&
               port.report.state == EPortState::kNotOpening;
    }));
    EXPECT_TRUE(told);
    EXPECT_FALSE(info.padPresent);
    EXPECT_NE(std::string(port.report.reason.data()).find("error 2"), std::string::npos)
        << port.report.reason.data();

    // The first context stays enabled; another one is enabled.
    settings.Write(kPort + 2);
    HCTX other = WTOpenA(window.Handle(), &ctx, 1);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(WaitFor([&] { return serving(kPort + 2, 2); }));
    EXPECT_EQ(info.serviceProcessId, service);

    // Stored anew and said: no enable is needed.
    settings.Write(kPort + 4);
    ASSERT_TRUE(TellPadServiceSettingsChanged(settings.Address().str(), 5000));
    ASSERT_TRUE(QueryPadService(settings.Address().str(), &info, 1000));
    EXPECT_EQ(info.portNumber, kPort + 4);
    EXPECT_EQ(info.serviceProcessId, service);
    EXPECT_EQ(WTClose(other), 1);
    EXPECT_EQ(WTClose(h), 1);
    DriverUnload();
}

// How the service's posts would reach the window, as the seam says: the
// window's filter opened (or none), or the system would drop them (the
// owner's process at a higher integrity level than the service's).
class CFakePeerPosting final : public platform::IPeerPosting {
public:
    explicit CFakePeerPosting(platform::EPeerPosts answer) : m_answer(answer) {}
    platform::EPeerPosts LetPeerPost(platform::Window w, std::uint32_t peer,
                                     const std::uint32_t* messages, std::uint32_t count) override {
        m_window = w;
        m_peer = peer;
        m_messages.assign(messages, messages + count);
        return m_answer;
    }
    platform::EPeerPosts m_answer;
    platform::Window m_window = nullptr;
    std::uint32_t m_peer = 0;
    std::vector<std::uint32_t> m_messages;
};

class ServicePoints : public ::testing::TestWithParam<platform::EPeerPosts> {};

// Through the context's ring, or, where the service's posts would not get
// through, on the channel as before: the same points and messages either way.
TEST_P(ServicePoints, ThePointsComeThroughTheServiceThatHoldsThePort) {
    CServiceSettings settings("standard", "on");
    CPtyPad pad(kPort, "/tmp/inkslab-service-com" + std::to_string(::getpid()));
    ASSERT_TRUE(pad.Plug());
    CFakePeerPosting posting(GetParam());
    platform::InstallPeerPosting(&posting);
    struct Restore {
        ~Restore() { platform::InstallPeerPosting(nullptr); }
    } restore;
    ASSERT_TRUE(DriverLoad());
    CServiceOrLocalSource* either = ServiceSource();
    ASSERT_NE(either, nullptr);
    CRecordingWindow window;
    // Standard contexts number their messages from their own base.
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext(WT_DEFBASE);
    ctx.lcOptions |= CXO_MESSAGES;
    ctx.lcPktData = ctx.lcMoveMask = PK_X | PK_Y;
    HCTX h = WTOpenA(window.Handle(), &ctx, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(either->UsingService());

    padwire::Info info;
    ASSERT_TRUE(WaitFor([&] {
        return QueryPadService(settings.Address().str(), &info, 1000) && info.contexts == 1;
    }));
    EXPECT_NE(info.serviceProcessId, platform::CurrentProcessId());
    EXPECT_EQ(info.portNumber, kPort);
    // The service opens the port (with its pauses) before the pad is heard:
    // frames go until enough have come through. The queue is emptied as an
    // application would, so its bound drops nothing.
    std::vector<int> xs;
    auto take = [&xs] {
        for (const QueuedPoint& p : CLoadedDriver::TakeQueue())
            if (p.width != 0) xs.push_back(p.x);
    };
    int n = 1;
    for (; n <= 5000 && xs.size() < 300; ++n) {
        ASSERT_TRUE(pad.Write(padframes::LongFrame(n % 2000, 50, 90, n, 0, true)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (n % 20 == 0) take();
    }
    // The pen lifts (a frame without pressure, then silence): its enter and
    // its leave.
    ASSERT_TRUE(pad.Write(padframes::LongFrame(n % 2000, 50, 0, n, 0, true)));
    ASSERT_TRUE(WaitFor([&] { return Count(window.Messages(), WT_PROXIMITY) >= 2; }));
    take();
    // Each pen-down point was announced.
    EXPECT_GE(static_cast<std::size_t>(Count(window.Messages(), WT_PACKET)), xs.size());
    ASSERT_GE(xs.size(), 300u);
    // After the averaging window the points are the frames one by one.
    for (std::size_t i = 5; i < xs.size(); ++i) EXPECT_EQ(xs[i], xs[i - 1] + 1) << "at " << i;
    // The window was asked for the context's own numbers, for the service.
    EXPECT_EQ(posting.m_window, window.Handle());
    EXPECT_EQ(posting.m_peer, info.serviceProcessId);
    EXPECT_EQ(posting.m_messages,
              (std::vector<std::uint32_t>{WT_PACKET, WT_PROXIMITY, WT_CSRCHANGE}));
    const bool throughRing = GetParam() != platform::EPeerPosts::kBlocked;
    EXPECT_EQ(CLoadedDriver::ViewOf(h).queue->DeliveredThroughRing(), throughRing);
    EXPECT_EQ(WTClose(h), 1);
    DriverUnload();
}

INSTANTIATE_TEST_SUITE_P(Posting, ServicePoints,
                         ::testing::Values(platform::EPeerPosts::kThroughChannel,
                                           platform::EPeerPosts::kBlocked));

}  // namespace
