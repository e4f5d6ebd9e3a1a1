// The mouse mode settings: MouseMode and MouseArea read and checked against
// the monitors by the one parse the service, the tool and the window share;
// where the pad lands; and a refused value read as its default.
#include <gtest/gtest.h>

#include "config/mouse_settings.h"
#include "support/fake_registry.h"
#include "support/store_fixture.h"

namespace {

// Two monitors: the primary, and one to its left.
const platform::ScreenRect kMonitors[] = {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};

// Each case parses one text against the first so many of kMonitors, so the same text can be good
// with one count and refused with another.
TEST(MouseSettings, AreasAreAMonitorNumberOrARectangleOnAMonitor) {
    struct Case {
        const char* text;
        int monitors;  // how many of kMonitors the system has
        bool ok;
        MouseArea::EKind kind;
        platform::ScreenRect rect;  // kRect's
        int monitor;                // kMonitor's
        const char* reason;         // a part of it
    };
    using K = MouseArea::EKind;
    // A rectangle needs only some overlap with a monitor: 1900,1000,200,200 shares the 20 columns
    // from 1900 and the 80 rows from 1000 with the primary. Touching is not enough: 0,1080,100,100
    // starts just below the primary's last row, 1079, and is refused.
    const Case cases[] = {
        {"", 2, true, K::kWholeScreen, {}, 0, ""},
        {"  ", 2, true, K::kWholeScreen, {}, 0, ""},
        {"1", 2, true, K::kMonitor, {}, 1, ""},
        {" 2 ", 2, true, K::kMonitor, {}, 2, ""},
        {"3", 2, false, K::kWholeScreen, {}, 0, "no monitor 3: this system has 2 monitors"},
        {"0", 1, false, K::kWholeScreen, {}, 0, "has 1 monitor"},
        {"100,200,640,480", 2, true, K::kRect, {100, 200, 640, 480}, 0, ""},
        {"-1000, 10, 300, 200", 2, true, K::kRect, {-1000, 10, 300, 200}, 0, ""},
        {"1900,1000,200,200", 2, true, K::kRect, {1900, 1000, 200, 200}, 0, ""},  // partly on
        {"5000,0,100,100", 2, false, K::kWholeScreen, {}, 0, "is on no monitor"},
        {"0,1080,100,100", 1, false, K::kWholeScreen, {}, 0, "is on no monitor"},
        {"5000,0,100,100", 0, true, K::kRect, {5000, 0, 100, 100}, 0, ""},  // no screen known
        {"10,10,0,100", 2, false, K::kWholeScreen, {}, 0, "has no size"},
        {"10,10,-5,100", 2, false, K::kWholeScreen, {}, 0, "is no area"},
        {"10,10,100", 2, false, K::kWholeScreen, {}, 0, "is no area"},
        {"10,10,100,100,5", 2, false, K::kWholeScreen, {}, 0, "is no area"},
        {"a,b,c,d", 2, false, K::kWholeScreen, {}, 0, "is no area"},
        {"primary", 2, false, K::kWholeScreen, {}, 0, "is no area"},
        {"1.5", 2, false, K::kWholeScreen, {}, 0, "is no area"},
        {"99999999999,0,1,1", 2, false, K::kWholeScreen, {}, 0, "is no area"},
    };
    for (const Case& c : cases) {
        MouseArea area;
        // The kind starts as something other than the whole screen, so the empty texts must write
        // kWholeScreen themselves to pass.
        area.kind = K::kRect;  // untouched on failure
        std::string reason;
        EXPECT_EQ(ParseMouseArea(c.text, kMonitors, c.monitors, &area, &reason), c.ok) << c.text;
        // An empty expected reason is found at position 0 of any string, so for the accepted texts
        // this line checks nothing.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << ": " << reason;
        if (!c.ok) {
            EXPECT_EQ(area.kind, K::kRect) << c.text;
            continue;
        }
        EXPECT_EQ(area.kind, c.kind) << c.text;
        // The monitor and the rectangle are compared for every kind: a monitor case expects a zero
        // rectangle, and a rectangle case expects monitor 0.
        EXPECT_EQ(area.monitor, c.monitor) << c.text;
        EXPECT_EQ(area.rect.x, c.rect.x) << c.text;
        EXPECT_EQ(area.rect.y, c.rect.y) << c.text;
        EXPECT_EQ(area.rect.width, c.rect.width) << c.text;
        EXPECT_EQ(area.rect.height, c.rect.height) << c.text;
    }
}

// Letter case and a leading blank don't matter, and an empty text means off. Other ways to say
// yes, such as 1, are refused.
TEST(MouseSettings, ModeIsOnOrOff) {
    struct Case {
        const char* text;
        bool ok, on;
    };
    for (const Case& c :
         {Case{"on", true, true}, Case{"ON", true, true}, Case{" Off", true, false},
          Case{"", true, false}, Case{"1", false, false}, Case{"yes", false, false}}) {
        // Starting from the opposite of the expected answer catches a parse that reports success
        // without writing the result.
        bool on = !c.on;
        std::string reason;
        EXPECT_EQ(ParseMouseMode(c.text, &on, &reason), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(on, c.on) << c.text;
        if (!c.ok) EXPECT_NE(reason.find("on or off"), std::string::npos) << reason;
    }
}

// For the screen and for a monitor, the largest area with the pad's proportions, 4075 to 2415, is
// fitted in and centred. A given rectangle is taken without that step.
TEST(MouseSettings, ThePadLandsOnTheScreenOrMonitorWithItsAspectOrOnTheRectangleAsGiven) {
    // This is the box around both monitors: from -1280 to 1920 is 3200 wide, and the taller
    // monitor gives the height of 1080.
    const platform::ScreenRect screen{-1280, 0, 3200, 1080};
    MouseArea whole;
    MouseArea second;
    second.kind = MouseArea::EKind::kMonitor;
    second.monitor = 2;
    MouseArea rect;
    rect.kind = MouseArea::EKind::kRect;
    rect.rect = {10, 20, 300, 300};
    // The height is the limit here: 1080 * 4075 / 2415 is 1822.4, cut to 1822, which fits in 3200.
    // The 1378 columns left over are split evenly, so x is -1280 + 689 = -591.
    const platform::ScreenRect a = MouseAreaRect(whole, screen, kMonitors, 2, 4075, 2415);
    EXPECT_EQ(a.height, 1080);  // the screen is wider than the pad
    EXPECT_EQ(a.width, 1822);
    EXPECT_EQ(a.x, -1280 + (3200 - 1822) / 2);
    // On the second monitor the width is the limit: 1280 * 2415 / 4075 is 758.6, cut to 758. Full
    // height would need about 1727 columns, more than the 1280 there are. The pad's area starts
    // 133 rows down.
    const platform::ScreenRect b = MouseAreaRect(second, screen, kMonitors, 2, 4075, 2415);
    EXPECT_EQ(b.x, -1280);
    EXPECT_EQ(b.width, 1280);
    EXPECT_EQ(b.height, 758);
    EXPECT_EQ(b.y, (1024 - 758) / 2);
    // The square stays a square although the pad is wider than high, so its proportions are not
    // kept in this case.
    const platform::ScreenRect c = MouseAreaRect(rect, screen, kMonitors, 2, 4075, 2415);
    EXPECT_EQ(c.width, 300);
    EXPECT_EQ(c.height, 300);
    // A monitor that has gone since: the whole screen.
    const platform::ScreenRect d = MouseAreaRect(second, screen, kMonitors, 1, 4075, 2415);
    // With a count of 1, monitor 2 no longer exists, and the width is the 1822 of the whole screen
    // instead of 1280.
    EXPECT_EQ(d.width, a.width);
}

// Both values are bad at the same time, so each must be refused by itself, with a problem text
// that quotes what was stored.
TEST(MouseSettings, ARefusedValueReadsAsItsDefaultAndSaysWhy) {
    CFakeRegistry fake;
    CRegistryInstall install(&fake);
    fake.SetString(kSettingsKeyPath, "MouseMode", "sometimes");
    fake.SetString(kSettingsKeyPath, "MouseArea", "1,2,3");
    MouseSettings s = LoadMouseSettings();
    EXPECT_FALSE(s.on);
    EXPECT_NE(s.modeProblem.find("\"sometimes\""), std::string::npos);
    EXPECT_EQ(s.area.kind, MouseArea::EKind::kWholeScreen);
    EXPECT_NE(s.areaProblem.find("\"1,2,3\""), std::string::npos);
    // The same two values are overwritten and loaded again, which shows that neither the defaults
    // nor the problem texts of the first load linger.
    fake.SetString(kSettingsKeyPath, "MouseMode", "on");
    fake.SetString(kSettingsKeyPath, "MouseArea", "10,10,200,100");
    s = LoadMouseSettings();
    EXPECT_TRUE(s.on);
    EXPECT_TRUE(s.modeProblem.empty());
    EXPECT_TRUE(s.areaProblem.empty());
    EXPECT_EQ(s.area.kind, MouseArea::EKind::kRect);
    EXPECT_EQ(fake.OpenHandles(), 0u);
}

}  // namespace
