// A context opened before the pad is there: the port that does not open is
// tried again about once a second, quietly (no reads, no message), and the
// pad's points flow soon after it appears, on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "config/key.h"
#include "entry/module.h"
#include "support/fake_registry.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "support/pty_pad.h"
#include "support/recording_window.h"
#include "unit/faults/noting_serial.h"
#include "wintab/wintab_api.h"

namespace {

constexpr int kPort = 9;

int CountPackets(const std::vector<RecordedMessage>& messages) {
    int n = 0;
    for (const RecordedMessage& m : messages) n += m.msg == WT_PACKET;
    return n;
}

TEST(LatePad, AContextOpenedBeforeThePadArrivesGetsItsPoints) {
    for (const char* profile : {"classic", "standard"}) {
        SCOPED_TRACE(profile);
        CNotingSerial serial(platform::Serial());
        CSerialInstall serialInstall(&serial);
        CFakeRegistry registry;
        CRegistryInstall install(&registry);
        registry.SetString(kSettingsKeyPath, "protocolMode", "1");
        registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM" + std::to_string(kPort));
        registry.SetString(kSettingsKeyPath, "Compatibility", profile);
        const std::string link = "/tmp/inkslab-late-com" + std::to_string(::getpid());
        CPtyPad pad(kPort, link);
        // The name leads nowhere yet: the pad is not plugged in.
        ::setenv(("INKSLAB_COM" + std::to_string(kPort)).c_str(), link.c_str(), 1);
        ASSERT_TRUE(DriverLoad());
        CRecordingWindow window;
        LOGCONTEXTA ctx = CLoadedDriver::MakeContext(WT_DEFBASE);
        ctx.lcOptions = CXO_MESSAGES;
        ctx.lcInExtX = 4075;
        ctx.lcInExtY = 2415;
        HCTX h = WTOpenA(window.Handle(), &ctx, 1);
        ASSERT_NE(h, nullptr);
        // Tried, and tried again (about a second later), with no read and
        // no message.
        ASSERT_TRUE(WaitUntil([&] { return serial.m_failedOpens.load() >= 2; }, 30000));
        EXPECT_EQ(serial.m_reads.load(), 0u);
        // The open messages only: a classic open adds its proximity, a
        // standard one waits for the pen.
        EXPECT_EQ(window.Count(), std::string(profile) == "classic" ? 2u : 1u);

        ASSERT_TRUE(pad.Plug());
        const auto plugged = std::chrono::steady_clock::now();
        const int failedBefore = serial.m_failedOpens.load();
        std::atomic<bool> stop{false};
        std::thread stream([&] {
            for (int n = 1; !stop; ++n) {
                if (!pad.Write(padframes::LongFrame(n % 2000, 50, 90, n % 16000, 0, true))) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const bool arrived = WaitUntil([&] { return CountPackets(window.Messages()) > 0; }, 30000);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - plugged)
                .count();
        stop = true;
        stream.join();
        EXPECT_TRUE(arrived);
        std::printf("%s: first packet %.0f ms after the pad appeared\n", profile, ms);
        // The driver tries again by itself: the try after the pad appeared
        // opens it (one try under way as it appeared may still fail),
        // however long the machine takes for each.
        EXPECT_LE(serial.m_failedOpens.load() - failedBefore, 1);
        EXPECT_EQ(WTClose(h), 1);
        DriverUnload();
    }
}

}  // namespace
