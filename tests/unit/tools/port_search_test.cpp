// The ports inkslab detect and "Find my pad" hear: side by side, and beyond
// the system's list the COM1..COM32 that open, but never the port left
// alone. On a line of named ports that the test opens and watches.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/pad_detection.h"
#include "common/port_listener.h"
#include "support/fake_registry.h"
#include "support/fake_serial.h"
#include "support/manual_clock.h"

namespace {

// Ports by name, each open one a handle of its own; no byte ever arrives.
// With a gathering count, every read waits until that many ports are open
// at once (or a minute has passed: the listening is not side by side).
class CNamedPorts : public platform::ISerial {
public:
    CNamedPorts(CManualClock& clock, std::set<std::string> present)
        : m_clock(clock), m_present(std::move(present)) {}

    void GatherBeforeReading(int ports) { m_gather = ports; }
    int MostOpenAtOnce() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mostOpen;
    }
    std::vector<std::string> Opened() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_opened;
    }

    platform::Port Open(const char* name) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tried.push_back(name);
        if (!m_present.count(name)) return nullptr;
        m_opened.push_back(name);
        m_mostOpen = std::max(m_mostOpen, ++m_open);
        m_changed.notify_all();
        return reinterpret_cast<platform::Port>(m_opened.size());
    }
    bool GetSettings(platform::Port, platform::LineSettings* s) override {
        *s = platform::LineSettings{};
        s->dcbLength = sizeof *s;
        return true;
    }
    bool SetSettings(platform::Port, const platform::LineSettings&) override { return true; }
    bool SetTimeouts(platform::Port, const platform::LineTimeouts&) override { return true; }
    bool SetQueueSizes(platform::Port, std::uint32_t, std::uint32_t) override { return true; }
    bool SetEventMask(platform::Port, std::uint32_t) override { return true; }
    bool PurgeReceive(platform::Port) override { return true; }
    bool SetBreak(platform::Port, bool) override { return true; }
    bool ClearErrors(platform::Port, std::uint32_t* waiting) override {
        if (waiting) *waiting = 0;
        return true;
    }
    bool ReadByte(platform::Port, std::uint8_t*, std::uint32_t* count) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::minutes(1),
                           [this] { return m_gathered || m_open >= m_gather; });
        m_gathered = true;  // from then on, every read goes on at once
        lock.unlock();
        *count = 0;
        m_clock.Advance(50);  // a read's time-out
        return true;
    }
    bool ReadWaiting(platform::Port, std::uint8_t*, std::uint32_t, std::uint32_t* count) override {
        *count = 0;
        return true;
    }
    void Close(platform::Port) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_open;
    }
    bool Exists(const char* name) override { return m_present.count(name) != 0; }

    std::vector<std::string> Tried() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tried;
    }

private:
    CManualClock& m_clock;
    const std::set<std::string> m_present;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_gather = 0;
    bool m_gathered = false;
    int m_open = 0;
    int m_mostOpen = 0;
    std::vector<std::string> m_opened;
    std::vector<std::string> m_tried;
};

SystemPort Com(int n) { return NamedPort("COM" + std::to_string(n)).value(); }

class PortSearchTest : public ::testing::Test {
protected:
    CManualClock m_clock{1000};
    CClockInstall m_clockInstall{&m_clock};
    CFakeRegistry m_registry;  // no device key, no port map
    CRegistryInstall m_registryInstall{&m_registry};
};

TEST_F(PortSearchTest, PortsAreHeardSideBySide) {
    CNamedPorts line(m_clock, {"COM1", "COM2", "COM3", "COM4"});
    CSerialInstall install(&line);
    line.GatherBeforeReading(4);
    const std::vector<PortListen> heard =
        ListenOnPorts({Com(1), Com(2), Com(3), Com(4)}, {115200, 9600}, 1000);
    ASSERT_EQ(heard.size(), 4u);
    for (const PortListen& p : heard) EXPECT_EQ(p.state, PortListen::EState::Open) << p.port.name;
    EXPECT_EQ(line.MostOpenAtOnce(), 4);
}

// Kept: the listed ports, whether they open or not, then the unlisted ones
// that open, in number order. Never tried: the port left alone, and past
// COM32.
TEST_F(PortSearchTest, UnlistedPortsThatOpenFollowTheListed) {
    CNamedPorts line(m_clock, {"COM3", "COM5", "COM7", "COM32", "COM33"});
    CSerialInstall install(&line);
    std::vector<std::string> told;
    const std::vector<PortFinding> found = DetectPads(
        {Com(3), Com(9)}, [&](const PortFinding& f) { told.push_back(f.port.name); },
        UnlistedPorts{true, 7});
    const std::vector<std::string> kept = {"COM3", "COM9", "COM5", "COM32"};
    EXPECT_EQ(told, kept);
    ASSERT_EQ(found.size(), kept.size());
    EXPECT_EQ(found[0].state, PortFinding::EState::Silent);
    EXPECT_EQ(found[1].state, PortFinding::EState::Absent);  // listed: said, though absent
    EXPECT_EQ(found[2].state, PortFinding::EState::Silent);
    const std::vector<std::string> tried = line.Tried();
    EXPECT_EQ(std::count(tried.begin(), tried.end(), "COM7"), 0);
    EXPECT_EQ(std::count(tried.begin(), tried.end(), "COM33"), 0);
    EXPECT_EQ(std::count(tried.begin(), tried.end(), "COM1"), 1);

    // Without the search only the listed ports are tried.
    const std::size_t before = line.Tried().size();
    EXPECT_EQ(DetectPads({Com(3)}).size(), 1u);
    EXPECT_EQ(line.Tried().size(), before + 1);
}

}  // namespace
