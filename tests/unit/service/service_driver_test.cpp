// The driver reading the pad through the pad service (natively, with the
// service program beside the test and a pad on a pseudo-terminal): chosen
// only in the standard profile with PadService "on"; then the service, not
// this process, holds the port, and the points reach the context's window
// as they do from the in-process reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "entry/module.h"
#include "service/service_handshake.h"
#include "service/service_or_local_source.h"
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
bool WaitFor(F done, int ms = 10000) {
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
    CServiceSettings(const char* compatibility, const char* padService) {
        const std::string path = (m_dir.Path() / "registry.reg").string();
        std::ofstream out(path);
        out << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"
               "\"protocolMode\"=\"1\"\n\"bsPortNumber\"=\"COM"
            << kPort << "\"\n\"bsSumLen\"=\"4\"\n";
        if (compatibility) out << "\"Compatibility\"=\"" << compatibility << "\"\n";
        if (padService) out << "\"PadService\"=\"" << padService << "\"\n";
        out.close();
        ::setenv("INKSLAB_REGISTRY", path.c_str(), 1);
        ::setenv("INKSLAB_PAD_ADDRESS", m_address.c_str(), 1);
    }
    ~CServiceSettings() { ::unsetenv("INKSLAB_PAD_ADDRESS"); }
    const CTestPadAddress& Address() const { return m_address; }

private:
    CScratchDir m_dir{"inkslab-service-driver"};
    CTestPadAddress m_address;
};

TEST(ServiceDriver, OnlyTheStandardProfileWithTheSettingOnUsesTheService) {
    struct Case {
        const char* compatibility;
        const char* padService;
        bool service;
    };
    const Case cases[] = {{"standard", "on", true},
                          {"standard", nullptr, false},
                          {"standard", "off", false},
                          {"classic", "on", false},
                          {nullptr, "on", false}};  // auto starts classic
    for (const Case& c : cases) {
        CServiceSettings settings(c.compatibility, c.padService);
        ASSERT_TRUE(DriverLoad());
        const bool chosen = dynamic_cast<CServiceOrLocalSource*>(LoadedDriver()->Source());
        EXPECT_EQ(chosen, c.service) << (c.compatibility ? c.compatibility : "auto") << " "
                                     << (c.padService ? c.padService : "-");
        // The in-process reader is there either way.
        EXPECT_NE(InProcessWorker(), nullptr);
        DriverUnload();
    }
}

TEST(ServiceDriver, ThePointsComeThroughTheServiceThatHoldsThePort) {
    CServiceSettings settings("standard", "on");
    CPtyPad pad(kPort, "/tmp/inkslab-service-com" + std::to_string(::getpid()));
    ASSERT_TRUE(pad.Plug());
    ASSERT_TRUE(DriverLoad());
    auto* either = dynamic_cast<CServiceOrLocalSource*>(LoadedDriver()->Source());
    ASSERT_NE(either, nullptr);
    CRecordingWindow window;
    // Standard contexts number their messages from their own base.
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext(WT_DEFBASE);
    ctx.lcOptions |= CXO_MESSAGES;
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
    for (int n = 1; n <= 5000 && xs.size() < 300; ++n) {
        ASSERT_TRUE(pad.Write(padframes::LongFrame(n % 2000, 50, 90, n, 0, true)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (n % 20 == 0) take();
    }
    // The pen lifts once the line falls silent: its enter and its leave.
    ASSERT_TRUE(WaitFor([&] { return Count(window.Messages(), WT_PROXIMITY) >= 2; }));
    take();
    // Each pen-down point was announced.
    EXPECT_GE(static_cast<std::size_t>(Count(window.Messages(), WT_PACKET)), xs.size());
    ASSERT_GE(xs.size(), 300u);
    // After the averaging window the points are the frames one by one.
    for (std::size_t i = 5; i < xs.size(); ++i) EXPECT_EQ(xs[i], xs[i - 1] + 1) << "at " << i;
    EXPECT_EQ(WTClose(h), 1);
    DriverUnload();
}

}  // namespace
