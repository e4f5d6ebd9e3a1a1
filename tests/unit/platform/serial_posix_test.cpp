// The termios line on a real pseudo-terminal.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "acquisition/serial_link.h"
#include "core/driver_state.h"
#include "platform/platform.h"
#include "support/manual_clock.h"

namespace {

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        // ptsname may return a static buffer that a later call overwrites, so the path is copied
        // into a string.
        m_slave = ptsname(m_master);
        setenv("INKSLAB_COM7", m_slave.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("INKSLAB_COM7");
        // TearDown runs even when SetUp failed, and the descriptor is still negative if no master
        // was opened.
        if (m_master >= 0) close(m_master);
    }
    void Send(std::initializer_list<std::uint8_t> bytes) {
        // A failed ASSERT returns from Send only, so the calling test carries on.
        for (std::uint8_t b : bytes) ASSERT_EQ(write(m_master, &b, 1), 1);
    }
    static platform::Port OpenConfigured() {
        platform::ISerial& s = platform::Serial();
        platform::Port p = s.Open("COM7");
        if (p == nullptr) return nullptr;
        platform::LineSettings dcb{};
        EXPECT_TRUE(s.GetSettings(p, &dcb));
        dcb.baudRate = 115200;
        // Keeps bits 0, 4, 12 and 15 and the upper half, clears the other low bits, then sets 0, 4
        // and 12. Low bits of 0x3030 become 0x1010 and then 0x1011, hence the 0x1010 expected
        // under the mask 0x3030 when read back.
        dcb.flags = (dcb.flags & 0xFFFF9011u) | 0x1011u;
        dcb.byteSize = 8;
        dcb.parity = 0;
        dcb.stopBits = 0;
        EXPECT_TRUE(s.SetSettings(p, dcb));
        EXPECT_TRUE(s.SetTimeouts(p, {0, 0, 50, 0, 0}));
        return p;
    }

    // Until the line counts this many bytes waiting (what was sent takes
    // its time through the pseudo-terminal); false after a minute.
    static bool WaitUntilWaiting(platform::Port p, std::uint32_t bytes, std::uint32_t* waiting) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (platform::Serial().ClearErrors(p, waiting) && *waiting < bytes &&
               std::chrono::steady_clock::now() < end)
            usleep(1000);
        return *waiting >= bytes;
    }

    int m_master = -1;
    std::string m_slave;
};

TEST_F(PtyTest, ReadsBytesRawAndTimesOut) {
    platform::ISerial& s = platform::Serial();
    platform::Port p = OpenConfigured();
    ASSERT_NE(p, nullptr);
    platform::LineSettings back{};
    ASSERT_TRUE(s.GetSettings(p, &back));
    EXPECT_EQ(back.baudRate, 115200u);
    EXPECT_EQ(back.flags & 0x3030u, 0x1010u);

    // Values a cooked terminal would change or swallow: CR, ^C, ^D, DEL, 0xFF.
    Send({0x0D, 0x03, 0x04, 0x7F, 0xFF, 0x0A});
    const std::uint8_t expected[] = {0x0D, 0x03, 0x04, 0x7F, 0xFF, 0x0A};
    for (std::uint8_t want : expected) {
        std::uint8_t b = 0;
        std::uint32_t n = 0;
        ASSERT_TRUE(s.ReadByte(p, &b, &n));
        ASSERT_EQ(n, 1u);
        EXPECT_EQ(b, want);
    }
    auto t0 = std::chrono::steady_clock::now();
    std::uint8_t b = 0;
    std::uint32_t n = 7;
    EXPECT_TRUE(s.ReadByte(p, &b, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(49));

    // Break and DTR/RTS: a pty has neither, which is not a failure.
    EXPECT_TRUE(s.SetBreak(p, true));
    EXPECT_TRUE(s.SetBreak(p, false));
    EXPECT_TRUE(s.ClearErrors(p, nullptr));
    // What has arrived is counted, and read in one call without waiting.
    Send({0x10, 0x20, 0x30});
    std::uint32_t waiting = 0;
    EXPECT_TRUE(WaitUntilWaiting(p, 3, &waiting));
    EXPECT_EQ(waiting, 3u);
    std::uint8_t got[8] = {};
    EXPECT_TRUE(s.ReadWaiting(p, got, 2, &n));
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(s.ReadWaiting(p, got + 2, 6, &n));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + 3),
              (std::vector<std::uint8_t>{0x10, 0x20, 0x30}));
    // With a read time-out of half a minute, a read of what waits that did
    // wait would take it all; it must come back at once (any machine takes
    // far less than ten seconds for that).
    EXPECT_TRUE(s.SetTimeouts(p, {0, 0, 30000, 0, 0}));
    t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(s.ReadWaiting(p, got, 8, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_TRUE(s.SetTimeouts(p, {0, 0, 50, 0, 0}));
    EXPECT_TRUE(s.ClearErrors(p, &waiting));
    EXPECT_EQ(waiting, 0u);
    Send({0x42});
    EXPECT_TRUE(WaitUntilWaiting(p, 1, &waiting));  // there before the purge
    EXPECT_TRUE(s.PurgeReceive(p));
    EXPECT_TRUE(s.ReadByte(p, &b, &n));
    EXPECT_EQ(n, 0u);  // purged
    s.Close(p);
}

TEST_F(PtyTest, OpenIsExclusiveUntilClosed) {
    platform::ISerial& s = platform::Serial();
    platform::Port p = s.Open("COM7");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s.Open("COM7"), nullptr);
    // Another program (a plain open of the device) cannot take the lock either.
    int other = open(m_slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (other >= 0) {  // root passes TIOCEXCL; the lock still holds
        // LOCK_NB makes the attempt fail at once instead of blocking while the port holds the
        // lock.
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }
    s.Close(p);
    platform::Port again = s.Open("COM7");
    EXPECT_NE(again, nullptr);
    s.Close(again);
}

TEST_F(PtyTest, NamesThatOpenNothing) {
    platform::ISerial& s = platform::Serial();
    const char* bad[] = {"COM", "COM0", "com7", "COM7x", "LPT1", "COM-1", ""};
    for (const char* name : bad) EXPECT_EQ(s.Open(name), nullptr) << name;
    EXPECT_EQ(s.Open(nullptr), nullptr);
    // A path that is not a terminal is no port.
    char file[] = "/tmp/inkslab-notatty-XXXXXX";
    // mkstemp writes the final name into the array, which is why it is not a pointer to a literal.
    int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("INKSLAB_COM8", file, 1);
    EXPECT_EQ(s.Open("COM8"), nullptr);
    setenv("INKSLAB_COM8", "/nonexistent/tty", 1);
    EXPECT_EQ(s.Open("COM8"), nullptr);
    unsetenv("INKSLAB_COM8");
    unlink(file);
}

TEST_F(PtyTest, UnsupportedSpeedIsRefused) {
    platform::ISerial& s = platform::Serial();
    platform::Port p = s.Open("COM7");
    ASSERT_NE(p, nullptr);
    platform::LineSettings dcb{};
    ASSERT_TRUE(s.GetSettings(p, &dcb));
    // Only the speed differs from what the port itself reported, so the refusal can be put down to
    // it.
    dcb.baudRate = 12345;
    EXPECT_FALSE(s.SetSettings(p, dcb));
    s.Close(p);
}

// The whole open and close on the pty, with sleeps on a manual clock.
TEST_F(PtyTest, OpenPortAndClosePortOnAPty) {
    CManualClock clock;
    CClockInstall install(&clock);
    DriverState state{};
    state.nPortNumber = 7;
    state.nPortSpeed = 9600;
    state.nProtocolMode = 2;  // with break pulses
    clock.BeginPeriod();
    platform::Port p = OpenPort(&state);
    ASSERT_NE(p, nullptr);
    // Counted by the manual clock, so the test does not really wait for these sleeps.
    EXPECT_EQ(clock.Slept(), 600u);
    Send({0xC4});
    std::uint8_t b = 0;
    std::uint32_t n = 0;
    EXPECT_TRUE(platform::Serial().ReadByte(p, &b, &n));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(b, 0xC4);
    ClosePort(&p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(clock.PeriodDepth(), 0);

    state.nPortNumber = 6;  // nothing there (or no such device)
    setenv("INKSLAB_COM6", "/nonexistent/tty", 1);
    clock.BeginPeriod();
    EXPECT_EQ(OpenPort(&state), nullptr);
    // A failed OpenPort must itself balance the caller's BeginPeriod, since there is no port to
    // hand to ClosePort.
    EXPECT_EQ(clock.PeriodDepth(), 0);
    unsetenv("INKSLAB_COM6");
}

}  // namespace
