// The pad behind a USB serial adapter (padsim --usb: packets of up to 62
// bytes at the adapter's latency timer, now and then a short one) against
// the same pad on a plain line, on a real pseudo-terminal: the driver gives
// the same points and the same messages, and its time stamps keep their
// rule (never closer than the even step allows) although whole bursts of
// frames arrive together.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/driver_state.h"
#include "core/line_list.h"
#include "entry/module.h"
#include "support/fake_registry.h"
#include "support/loaded_driver.h"
#include "support/quiet_child.h"
#include "support/recording_window.h"
#include "support/scratch_dir.h"
#include "wintab/wintab_api.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPort = 14;

struct Session {
    std::vector<QueuedPoint> points;
    std::vector<RecordedMessage> messages;  // handles replaced by 1
};

// One capture of padsim's square in protocol mode 1, on a line or an adapter.
Session Capture(const fs::path& dir, bool usb) {
    Session s;
    const fs::path link = dir / (usb ? "usb" : "plain");
    const fs::path ready = dir / (usb ? "usb-ready" : "plain-ready");
    std::vector<std::string> args = {
        PADSIM_BIN,    "--mode",       "1",       "--shape", "square", "--symlink", link.string(),
        "--wait-file", ready.string(), "--delay", "700",     "--hold", "500"};
    if (usb) args.push_back("--usb");
    const pid_t pad = StartQuietChild(args);
    for (int i = 0; i < 1000 && !fs::is_symlink(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::is_symlink(link));
    ::setenv(("INKSLAB_COM" + std::to_string(kPort)).c_str(), link.c_str(), 1);

    CFakeRegistry registry;
    CRegistryInstall install(&registry);
    registry.SetString(kSettingsKeyPath, "protocolMode", "1");
    registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM" + std::to_string(kPort));
    registry.SetString(kSettingsKeyPath, "bsSumLen", "4");
    EXPECT_TRUE(DriverLoad());
    CRecordingWindow window;
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(window.Handle(), &ctx, 1);
    EXPECT_NE(h, nullptr);
    std::ofstream(ready).put('\n');
    // padsim has sent everything once it ends; the last frame's pen-up comes
    // with the silence after it.
    int status = 0;
    ::waitpid(pad, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(WaitUntil([] { return CLoadedDriver::Worker().PenUp() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    s.points = CLoadedDriver::TakeQueue();  // before the close flushes the queue
    WTClose(h);
    for (RecordedMessage m : window.Messages()) {
        if (m.wParam == AsWParam(h)) m.wParam = 1;
        if (m.lParam == AsLParam(h)) m.lParam = 1;
        s.messages.push_back(m);
    }
    DriverUnload();
    ::unsetenv(("INKSLAB_COM" + std::to_string(kPort)).c_str());
    return s;
}

// Within a stroke each stamp is at least 2 ms after the one before (the
// 2.5 ms step, or real time once it has caught up).
void ExpectStampRule(const std::vector<QueuedPoint>& points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_GE(points[i].time - points[i - 1].time, 2u) << "point " << i;
}

TEST(UsbAdapter, SamePointsAndMessagesAsOnAPlainLine) {
    CScratchDir dir("inkslab-usb");
    const Session plain = Capture(dir.Path(), false);
    const Session usb = Capture(dir.Path(), true);
    ASSERT_GT(plain.points.size(), 100u);
    ASSERT_EQ(usb.points.size(), plain.points.size());
    for (std::size_t i = 0; i < plain.points.size(); ++i) {
        EXPECT_EQ(usb.points[i].x, plain.points[i].x) << "point " << i;
        EXPECT_EQ(usb.points[i].y, plain.points[i].y) << "point " << i;
        EXPECT_EQ(usb.points[i].width, plain.points[i].width) << "point " << i;
    }
    EXPECT_EQ(usb.messages, plain.messages);
    ExpectStampRule(plain.points);
    ExpectStampRule(usb.points);
}

}  // namespace
