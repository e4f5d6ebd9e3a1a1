// The service's reading follows the pad's settings as they are stored: what
// the reading goes by (port, speed, mode, threshold, averaging; not the
// profile, which is each client's own) is compared, and a change moves the
// reading, in the state it was in: a running reading closes the old port
// before it opens the new one; a stopped one opens nothing.
#include <gtest/gtest.h>

#include "config/key.h"
#include "pad-service/pad_acquisition.h"
#include "pad-service/settings_watch.h"
#include "support/fake_registry.h"
#include "support/fake_serial.h"
#include "support/manual_clock.h"

namespace {

TEST(SettingsWatch, WhatTheReadingGoesByDiffersTheProfileDoesNot) {
    DriverState loaded;
    loaded.nPressureThreshold = 5;
    loaded.nSumLen = 4;
    loaded.nPortNumber = 3;
    loaded.nPortSpeed = 115200;
    loaded.nProtocolMode = 1;
    struct Case {
        const char* what;
        void (*change)(DriverState&);
        bool differs;
    };
    const Case cases[] = {
        {"nothing", [](DriverState&) {}, false},
        {"profile", [](DriverState& s) { s.eCompatibility = ECompatibility::Standard; }, false},
        {"port", [](DriverState& s) { s.nPortNumber = 12; }, true},
        {"speed", [](DriverState& s) { s.nPortSpeed = 230400; }, true},
        {"mode", [](DriverState& s) { s.nProtocolMode = 2; }, true},
        {"threshold", [](DriverState& s) { s.nPressureThreshold = 9; }, true},
        {"averaging", [](DriverState& s) { s.nSumLen = 8; }, true},
    };
    for (const Case& c : cases) {
        DriverState stored = loaded;
        c.change(stored);
        EXPECT_EQ(PadSettingsDiffer(loaded, stored), c.differs) << c.what;
    }
}

class CNoSink : public IPointSink {
public:
    void OnPoint(std::unique_ptr<CLine>, EStrokePoint) override {}
    void OnPenEvent(EPenEvent) override {}
};

std::vector<std::string> OpenedPorts(const CScriptedSerial& line) {
    std::vector<std::string> names;
    for (const SerialCall& c : line.Calls())
        if (c.op == ESerialOp::Open) names.push_back(c.name);
    return names;
}

TEST(PadAcquisition, FollowsTheStoredSettingsInTheStateTheReadingWasIn) {
    CManualClock clock{1000};
    CScriptedSerial line{clock};
    CFakeRegistry registry;
    CClockInstall clockInstall{&clock};
    CSerialInstall serialInstall{&line};
    CRegistryInstall registryInstall{&registry};
    registry.SetString(kSettingsKeyPath, "protocolMode", "1");
    registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM3");

    CPadAcquisition reading;
    ASSERT_TRUE(reading.Ready());
    CNoSink sink;
    ASSERT_EQ(reading.Start(&sink), IPointSource::EStart::kStarted);
    reading.Run();
    ASSERT_TRUE(line.WaitForReads(1));
    EXPECT_FALSE(reading.FollowStoredSettings());  // nothing changed
    EXPECT_EQ(OpenedPorts(line), std::vector<std::string>{"COM3"});

    registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM5");
    EXPECT_TRUE(reading.FollowStoredSettings());
    ASSERT_TRUE(line.WaitForOp(ESerialOp::Open, 2));
    EXPECT_EQ(OpenedPorts(line), (std::vector<std::string>{"COM3", "COM5"}));
    // The old port was closed, its lock given back, before the new open.
    std::vector<ESerialOp> ops;
    for (ESerialOp op : line.Ops())
        if (op == ESerialOp::Open || op == ESerialOp::Close) ops.push_back(op);
    EXPECT_EQ(ops, (std::vector<ESerialOp>{ESerialOp::Open, ESerialOp::Close, ESerialOp::Open}));
    ASSERT_TRUE(line.WaitForReads(line.Reads() + 1));
    EXPECT_TRUE(line.LockHeld());
    EXPECT_EQ(reading.Port().portNumber, 5);
    EXPECT_EQ(reading.Port().report.state, EPortState::kSilent);

    // Stopped: the next port is not opened until a run.
    reading.Stop(0);
    registry.SetString(kSettingsKeyPath, "bsPortNumber", "COM7");
    EXPECT_TRUE(reading.FollowStoredSettings());
    EXPECT_EQ(reading.Settings().nPortNumber, 7);
    EXPECT_EQ(OpenedPorts(line).size(), 2u);
    EXPECT_FALSE(line.IsOpen());
    reading.Run();
    ASSERT_TRUE(line.WaitForOp(ESerialOp::Open, 3));
    EXPECT_EQ(OpenedPorts(line).back(), "COM7");
    reading.End();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(line.LockHeld());
}

}  // namespace
