// A service whose pad settings were changed since it started reads no pad at
// the next start of reading: it says so (and ends), so that a service that
// reads the new settings takes its place. The profile is each client's own
// and does not count.
#include "pad-service/settings_watch.h"

#include <gtest/gtest.h>

#include "unit/service/hub_fakes.h"

namespace {

TEST(SettingsWatch, AChangedPadSettingEndsTheReadingUnchangedOnesRun) {
    DriverState loaded;
    loaded.nPressureThreshold = 5;
    loaded.nSumLen = 4;
    loaded.nPortNumber = 3;
    loaded.nPortSpeed = 115200;
    loaded.nProtocolMode = 1;
    struct Case {
        const char* what;
        void (*change)(DriverState&);
        bool ends;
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
        CCountingSource inner;
        int ended = 0;
        CSettingsWatchedSource watched(
            inner, loaded, [&stored] { return stored; }, [&ended] { ++ended; });
        watched.Run();
        EXPECT_EQ(ended, c.ends ? 1 : 0) << c.what;
        EXPECT_EQ(inner.m_runs, c.ends ? 0 : 1) << c.what;
        watched.Stop(0);
        EXPECT_EQ(inner.m_stops, 1) << c.what;
    }
}

}  // namespace
