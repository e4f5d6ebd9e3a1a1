// The pen beyond the contexts in the service's hub, through a recording
// system pointer: mouse mode takes the strokes no context takes and keeps
// the pad read; an enabled context takes the next stroke and gives the pad
// back when disabled; a system context's strokes move the cursor (and still
// reach it), a non-system one on top leaves it; the query and the reload.
#include <gtest/gtest.h>

#include "pad-service/pen_beyond.h"
#include "support/recording_pointer.h"
#include "unit/service/hub_fakes.h"
#include "wintab/wintab.h"

namespace {

using Kind = CRecordingPointer::EKind;
constexpr LONG kXLines = 4075, kYLines = 2415;

padwire::ContextRecord Record(std::uint64_t context, bool enabled, std::uint32_t options = 0) {
    padwire::ContextRecord r;
    r.context = context;
    r.options = options;
    r.inExtX = kXLines;
    r.inExtY = kYLines;
    r.enabled = enabled;
    return r;
}

class PenBeyondTest : public ::testing::Test {
protected:
    PenBeyondTest() {
        m_hub = std::make_unique<CPadHub>(
            m_source, m_router.Router(), [] { return 0u; }, HubSettings{});
        // One screen pixel a pad line: positions read as the pad's lines.
        CPenBeyond::Sources sources{[this] { return m_settings; },
                                    [] {
                                        return platform::ScreenRect{0, 0, kXLines, kYLines};
                                    },
                                    [](platform::ScreenRect*, int) { return 0; }};
        m_beyond = std::make_unique<CPenBeyond>(kXLines, kYLines, 255, std::move(sources));
    }
    void Begin(bool mouseMode) {
        m_settings.on = mouseMode;
        m_beyond->Start();
        m_hub->SetPenBeyond(m_beyond.get());
    }
    void Connect(CRecordingClient& client, std::uint16_t version = padwire::kVersionMax) {
        m_hub->AddClient(&client, 10);
        ASSERT_TRUE(
            m_hub->OnClientMessage(&client, padwire::Hello{padwire::kMagic, 1, version, 10, 64}));
    }
    bool Send(CRecordingClient& client, const padwire::Message& m) {
        return m_hub->OnClientMessage(&client, m);
    }
    // A stroke along the pad's lines, from x0, each point 100 lines on.
    void Stroke(int n, LONG x0) {
        for (int i = 0; i <= n; ++i) {
            const EStrokePoint where = i == 0   ? EStrokePoint::kStrokeStart
                                       : i == n ? EStrokePoint::kStrokeEnd
                                                : EStrokePoint::kStrokeMove;
            const LONG line = x0 + 100 * (i == n ? n - 1 : i);
            m_hub->OnPoint(std::make_unique<CLine>(line - kXLines / 2, 1000 - kYLines / 2,
                                                   where == EStrokePoint::kStrokeEnd ? 0 : 90),
                           where);
        }
    }
    std::vector<std::uint32_t> MouseEvents() const {
        std::vector<std::uint32_t> out;
        for (const auto& c : m_pointer.Of(Kind::kMouse)) out.push_back(c.bits);
        return out;
    }

    CRecordingPointer m_pointer;  // no synthetic pen: mouse input
    MouseSettings m_settings;
    CCountingSource m_source;
    CRecordingRouter m_router;
    std::unique_ptr<CPadHub> m_hub;
    std::unique_ptr<CPenBeyond> m_beyond;
};

const std::vector<std::uint32_t> kDrag = {platform::kMouseMove, platform::kMouseLeftDown,
                                          platform::kMouseMove, platform::kMouseMove,
                                          platform::kMouseLeftUp};

TEST_F(PenBeyondTest, MouseModeReadsThePadAloneAndTakesTheStrokesNoContextTakes) {
    Begin(true);
    EXPECT_EQ(m_source.m_runs, 1);  // no context at all
    EXPECT_TRUE(m_hub->StaysForSession());
    Stroke(3, 500);
    EXPECT_EQ(MouseEvents(), kDrag);
    const auto calls = m_pointer.Of(Kind::kMouse);
    EXPECT_EQ(calls[0].x, 500);
    EXPECT_EQ(calls[0].y, 1000);
    EXPECT_EQ(calls[3].x, 700);
    // A client whose only context is disabled takes nothing either.
    CRecordingClient a;
    Connect(a);
    ASSERT_TRUE(Send(a, padwire::ContextOpen{Record(1, false)}));
    m_pointer.m_calls.clear();
    Stroke(3, 100);
    EXPECT_EQ(MouseEvents(), kDrag);
    EXPECT_TRUE(a.All<padwire::Point>().empty());
    // Disabled again, the pad stays read for mouse mode.
    ASSERT_TRUE(Send(a, padwire::ContextUpdate{Record(1, true)}));
    ASSERT_TRUE(Send(a, padwire::ContextUpdate{Record(1, false)}));
    EXPECT_EQ(m_source.m_stops, 0);
}

TEST_F(PenBeyondTest, AnEnabledContextTakesTheNextStrokeAndGivesThePadBackWhenDisabled) {
    Begin(true);
    CRecordingClient a;
    Connect(a);
    // Enabled during a mouse stroke: that stroke stays the mouse's.
    m_hub->OnPoint(std::make_unique<CLine>(0, 0, 90), EStrokePoint::kStrokeStart);
    ASSERT_TRUE(Send(a, padwire::ContextOpen{Record(1, true)}));
    m_hub->OnPoint(std::make_unique<CLine>(5, 0, 90), EStrokePoint::kStrokeMove);
    m_hub->OnPoint(std::make_unique<CLine>(5, 0, 0), EStrokePoint::kStrokeEnd);
    EXPECT_EQ(MouseEvents().back(), platform::kMouseLeftUp);
    EXPECT_TRUE(a.All<padwire::Point>().empty());
    // The next one is the context's, and the cursor is left alone.
    m_pointer.m_calls.clear();
    Stroke(3, 100);
    EXPECT_EQ(a.All<padwire::Point>().size(), 4u);
    EXPECT_TRUE(m_pointer.m_calls.empty());
    // Disabled (or closed): mouse mode has the next stroke.
    ASSERT_TRUE(Send(a, padwire::ContextUpdate{Record(1, false)}));
    Stroke(3, 100);
    EXPECT_EQ(MouseEvents(), kDrag);
    ASSERT_TRUE(Send(a, padwire::ContextUpdate{Record(1, true)}));
    ASSERT_TRUE(Send(a, padwire::ContextClose{1}));
    m_pointer.m_calls.clear();
    Stroke(3, 100);
    EXPECT_EQ(MouseEvents(), kDrag);
    EXPECT_EQ(a.All<padwire::Point>().size(), 4u);
}

TEST_F(PenBeyondTest, ASystemContextsStrokesMoveTheCursorANonSystemOneOnTopLeavesIt) {
    Begin(false);
    CRecordingClient a, b;
    Connect(a);
    Connect(b);
    ASSERT_TRUE(Send(a, padwire::ContextOpen{Record(1, true, CXO_SYSTEM)}));
    padwire::ContextCursor cursor;
    cursor.context = 1;
    cursor.button = static_cast<std::uint8_t>(EPointerButton::kLeft);
    cursor.sysOrgX = 100;
    cursor.sysExtX = 4075 * 2;  // two pixels a line
    cursor.sysExtY = 2415;
    cursor.sysSensX = cursor.sysSensY = 0x10000;
    ASSERT_TRUE(Send(a, cursor));
    padwire::ContextCursor unknown = cursor;
    unknown.context = 9;
    EXPECT_FALSE(Send(a, unknown));
    Stroke(3, 500);
    EXPECT_EQ(a.All<padwire::Point>().size(), 4u);  // the context still gets its packets
    EXPECT_EQ(MouseEvents(), kDrag);
    const auto calls = m_pointer.Of(Kind::kMouse);
    EXPECT_EQ(calls[0].x, 100 + 2 * 500);
    EXPECT_EQ(calls[0].y, 1000);
    EXPECT_EQ(calls[3].x, 100 + 2 * 700);
    // A non-system context on top takes the stroke; the cursor stays.
    ASSERT_TRUE(Send(b, padwire::ContextOpen{Record(2, true)}));
    m_pointer.m_calls.clear();
    Stroke(3, 500);
    EXPECT_EQ(b.All<padwire::Point>().size(), 4u);
    EXPECT_TRUE(m_pointer.m_calls.empty());
    // A system context whose client said no cursor (an older driver) moves
    // nothing; one whose client went neither.
    ASSERT_TRUE(Send(b, padwire::ContextUpdate{Record(2, true, CXO_SYSTEM)}));
    Stroke(3, 500);
    EXPECT_TRUE(m_pointer.m_calls.empty());
    m_hub->RemoveClient(&b);
    Stroke(3, 500);
    EXPECT_EQ(MouseEvents(), kDrag);  // a's again
    // Without mouse mode no context enabled is no reading.
    EXPECT_FALSE(m_hub->StaysForSession());
}

TEST_F(PenBeyondTest, ThePadGoneLiftsTheButtonAndAStrokeWhoseContextWentLetsTheCursorGo) {
    Begin(true);
    m_hub->OnPoint(std::make_unique<CLine>(0, 0, 90), EStrokePoint::kStrokeStart);
    m_hub->OnPenEvent(EPenEvent::kPadGone);
    EXPECT_EQ(MouseEvents().back(), platform::kMouseLeftUp);
    CRecordingClient a;
    Connect(a);
    ASSERT_TRUE(Send(a, padwire::ContextOpen{Record(1, true, CXO_SYSTEM)}));
    padwire::ContextCursor cursor;
    cursor.context = 1;
    cursor.button = static_cast<std::uint8_t>(EPointerButton::kLeft);
    cursor.sysExtX = 100;
    cursor.sysExtY = 100;
    ASSERT_TRUE(Send(a, cursor));
    m_pointer.m_calls.clear();
    m_hub->OnPoint(std::make_unique<CLine>(0, 0, 90), EStrokePoint::kStrokeStart);
    ASSERT_TRUE(Send(a, padwire::ContextClose{1}));
    m_hub->OnPoint(std::make_unique<CLine>(9, 0, 90), EStrokePoint::kStrokeMove);
    m_hub->OnPoint(std::make_unique<CLine>(9, 0, 0), EStrokePoint::kStrokeEnd);
    EXPECT_EQ(MouseEvents(),
              (std::vector<std::uint32_t>{platform::kMouseMove, platform::kMouseLeftDown,
                                          platform::kMouseLeftUp}));
}

TEST_F(PenBeyondTest, TheQuerySaysMouseModeAndAReloadReadsTheSettingsAgain) {
    Begin(false);
    CRecordingClient a, old;
    Connect(a);
    Connect(old, 1);
    ASSERT_TRUE(Send(a, padwire::InfoQuery{}));
    ASSERT_TRUE(Send(old, padwire::InfoQuery{}));
    ASSERT_EQ(a.All<padwire::MouseReport>().size(), 1u);
    EXPECT_FALSE(a.All<padwire::MouseReport>()[0].on);
    EXPECT_TRUE(old.All<padwire::MouseReport>().empty());  // it would not know the message
    EXPECT_EQ(m_source.m_runs, 0);
    m_settings.on = true;
    ASSERT_TRUE(Send(a, padwire::MouseReload{}));
    EXPECT_EQ(m_source.m_runs, 1);
    ASSERT_TRUE(Send(a, padwire::InfoQuery{}));
    const padwire::MouseReport r = a.All<padwire::MouseReport>().back();
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.path, static_cast<std::uint8_t>(EPointerPath::kMouse));
    EXPECT_EQ(r.width, kXLines);
    EXPECT_TRUE(a.All<padwire::Info>().back().portOpen);
    m_settings.on = false;
    ASSERT_TRUE(Send(a, padwire::MouseReload{}));
    EXPECT_EQ(m_source.m_stops, 1);
    EXPECT_FALSE(m_hub->StaysForSession());
}

// `inkslab config set` tells the service one message for whatever it stored:
// mouse mode's settings are read again, and only a change of them starts
// mouse mode anew (a stroke under way goes on when another setting changed).
TEST_F(PenBeyondTest, NewSettingsReadMouseModeAgainOnlyWhenItsSettingsChanged) {
    Begin(false);
    CRecordingClient a;
    Connect(a);
    m_settings.on = true;
    ASSERT_TRUE(Send(a, padwire::SettingsChanged{}));
    EXPECT_EQ(m_source.m_runs, 1);
    // Half a stroke, new settings that leave mouse mode's as they were, the
    // other half: one whole drag.
    m_hub->OnPoint(std::make_unique<CLine>(500 - kXLines / 2, 0, 90), EStrokePoint::kStrokeStart);
    m_hub->OnPoint(std::make_unique<CLine>(600 - kXLines / 2, 0, 90), EStrokePoint::kStrokeMove);
    ASSERT_TRUE(Send(a, padwire::SettingsChanged{}));
    m_hub->OnPoint(std::make_unique<CLine>(700 - kXLines / 2, 0, 90), EStrokePoint::kStrokeMove);
    m_hub->OnPoint(std::make_unique<CLine>(700 - kXLines / 2, 0, 0), EStrokePoint::kStrokeEnd);
    EXPECT_EQ(MouseEvents(), kDrag);
    // A new area is taken.
    m_settings.area.kind = MouseArea::EKind::kRect;
    m_settings.area.rect = {10, 20, 400, 300};
    ASSERT_TRUE(Send(a, padwire::SettingsChanged{}));
    ASSERT_TRUE(Send(a, padwire::InfoQuery{}));
    const padwire::MouseReport r = a.All<padwire::MouseReport>().back();
    EXPECT_EQ(std::vector<std::int32_t>({r.x, r.y, r.width, r.height}),
              std::vector<std::int32_t>({10, 20, 400, 300}));
    // Off: the pad is let go.
    m_settings.on = false;
    ASSERT_TRUE(Send(a, padwire::SettingsChanged{}));
    EXPECT_EQ(m_source.m_stops, 1);
}

}  // namespace
