// The pen beyond the contexts, through a recording system pointer: a system
// context's cursor mapping (the same place as the context's packets), mouse
// strokes, and mouse mode's pen input (one device, the flags and pressure
// of each frame, mouse input after a refusal) or mouse input.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "api/map_to_context.h"
#include "core/mouse_mode.h"
#include "core/pointer_mapping.h"
#include "core/system_cursor.h"
#include "support/recording_pointer.h"

namespace {

using Kind = CRecordingPointer::EKind;
constexpr LONG kXLines = 4075, kYLines = 2415;  // protocol modes 0, 1 and 3
// The device value of a pad line (the device range is centred on 0).
LONG DevX(LONG line) { return line - kXLines / 2; }
LONG DevY(LONG line) { return line - kYLines / 2; }

// The input extents are set to the whole pad, while the input origin, the relative flag and the
// sensitivities keep the defaults of the type. A test that needs others sets them on the result.
SystemMapping Screen(int orgX, int orgY, int extX, int extY) {
    SystemMapping m;
    m.inExtX = kXLines;
    m.inExtY = kYLines;
    m.sysOrgX = orgX;
    m.sysOrgY = orgY;
    m.sysExtX = extX;
    m.sysExtY = extY;
    return m;
}

// The packet mapping serves as the yardstick: each case is copied into a context whose output
// rectangle is the system rectangle, and both mappings must then give the same pixel. A change to
// the rounding or clamping of one of them alone shows up here.
TEST(SystemMapping, LandsWhereTheContextsPacketsDoWithItsOutputOnTheScreenYDown) {
    struct Case {
        const char* what;
        SystemMapping m;
    };
    SystemMapping area = Screen(-1280, 100, 1280, 1024);
    area.inOrgX = 1000;
    area.inOrgY = 500;
    area.inExtX = 2000;
    area.inExtY = 1000;
    SystemMapping mirrored = Screen(1280, 0, -1280, 1024);
    const Case cases[] = {
        {"the whole pad on one screen", Screen(0, 0, 1280, 1024)},
        {"an input area on a monitor left of the primary", area},
        {"a negative extent reverses its axis", mirrored},
    };
    for (const Case& c : cases) {
        LOGCONTEXTA ctx{};
        ctx.lcInOrgX = c.m.inOrgX;
        ctx.lcInOrgY = c.m.inOrgY;
        ctx.lcInExtX = c.m.inExtX;
        ctx.lcInExtY = c.m.inExtY;
        ctx.lcOutOrgX = c.m.sysOrgX;
        ctx.lcOutOrgY = c.m.sysOrgY;
        ctx.lcOutExtX = c.m.sysExtX;
        // Without the minus sign the packet's Y would run against the cursor's and the two could
        // not be compared line by line.
        ctx.lcOutExtY = -c.m.sysExtY;  // the screen's Y down
        // The same number goes to both axes, so it covers the first line, the middles (2037 in X,
        // 1207 in Y), the last lines (4074 and 2414) and values off the pad on either side. Lines
        // such as 0 and 1 also fall outside the smaller input area of the second case.
        for (LONG line : {-50, 0, 1, 1207, 2037, 2414, 4074, 5000}) {
            const MappedPoint packet =
                MapToOutputRect(ctx, DevX(line), DevY(line), kXLines, kYLines);
            const ScreenPoint cursor =
                MapToSystemRect(c.m, DevX(line), DevY(line), kXLines, kYLines);
            EXPECT_EQ(cursor.x, packet.pkX) << c.what << ", line " << line;
            EXPECT_EQ(cursor.y, packet.pkY) << c.what << ", line " << line;
        }
    }
    // The pad's top left corner is the screen's, its middle the middle.
    const ScreenPoint corner =
        MapToSystemRect(Screen(0, 0, 1280, 1024), DevX(0), DevY(0), kXLines, kYLines);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    const ScreenPoint middle =
        MapToSystemRect(Screen(0, 0, 1280, 1024), DevX(2037), DevY(1207), kXLines, kYLines);
    // The fraction is dropped: 2037 * 1280 / 4075 is 639.8 and 1207 * 1024 / 2415 is 511.8, so the
    // middle is 639, 511 and not 640, 512.
    EXPECT_EQ(middle.x, 639);
    EXPECT_EQ(middle.y, 511);
}

TEST(SystemMapping, FitsThePadsAspectCentredAndMapsTheWholePadOntoTheRectangle) {
    struct Case {
        platform::ScreenRect area, fitted;
    };
    // The side that limits the fit is kept, the other is scaled and cut to a whole pixel, and what
    // is left over is halved. First case: 1280 * 2415 / 4075 gives 758, and (1024 - 758) / 2 gives
    // the top at 133. Second: 1000 * 4075 / 2415 gives 1687, and 100 + (4075 - 1687) / 2 gives the
    // left at 1294.
    const Case cases[] = {
        {{0, 0, 1280, 1024}, {0, 133, 1280, 758}},      // wider pad: bands above and below
        {{100, 0, 4075, 1000}, {1294, 0, 1687, 1000}},  // wider area: bands at the sides
        {{-1920, 0, 1920, 1080}, {-1871, 0, 1822, 1080}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},  // no screen stays none
    };
    for (const Case& c : cases) {
        const platform::ScreenRect f = FitPadAspect(c.area, kXLines, kYLines);
        EXPECT_EQ(f.x, c.fitted.x);
        EXPECT_EQ(f.width, c.fitted.width);
        EXPECT_EQ(f.height, c.fitted.height);
        EXPECT_EQ(f.y, c.fitted.y);
    }
    const platform::ScreenRect rect{10, 20, 400, 300};
    const ScreenPoint first = MapPadToRect(rect, DevX(0), DevY(0), kXLines, kYLines);
    // The last line must hit the last pixel inside the rectangle, 10 + 400 - 1 = 409 and 20 + 300
    // - 1 = 319, not the edge one past it.
    const ScreenPoint last =
        MapPadToRect(rect, DevX(kXLines - 1), DevY(kYLines - 1), kXLines, kYLines);
    // These are device values, not pad lines: far off to the right and above the top, so X is held
    // at the last pixel and Y at the first.
    const ScreenPoint beyond = MapPadToRect(rect, 9999, -9999, kXLines, kYLines);
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, 20);
    EXPECT_EQ(last.x, 409);
    EXPECT_EQ(last.y, 319);
    EXPECT_EQ(beyond.x, 409);  // held within the rectangle's pixels
    EXPECT_EQ(beyond.y, 20);
}

// A stroke of three points and its end, lines along the pad.
void Follow(CSystemCursor& cursor, const SystemMapping& m, EPointerButton button,
            const std::vector<LONG>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The test for the start comes first, so a list of one line would make a start with no end
        // and leave the button held. Give at least two.
        const EStrokePoint where = i == 0                  ? EStrokePoint::kStrokeStart
                                   : i + 1 == lines.size() ? EStrokePoint::kStrokeEnd
                                                           : EStrokePoint::kStrokeMove;
        // Y is half of X's line, so a swap of the axes shows, and the end point carries no
        // pressure, as a lifted pen does.
        const CLine point(DevX(lines[i]), DevY(lines[i] / 2),
                          where == EStrokePoint::kStrokeEnd ? 0 : 90);
        cursor.Follow(m, button, point, where, kXLines, kYLines);
    }
}

TEST(SystemCursor, FollowsTheStrokeAndHoldsTheButtonFromItsStartToItsEnd) {
    // The recorder is declared before the cursor, so it is still there when the cursor is
    // destroyed. The other tests keep this order too.
    CRecordingPointer pointer;
    CSystemCursor cursor;
    const SystemMapping m = Screen(0, 0, 4075, 2415);  // one pixel a line
    Follow(cursor, m, EPointerButton::kLeft, {100, 200, 300, 300});
    // The move comes before the press, so that the button goes down where the pen is and not where
    // the cursor was left. Three distinct places give three moves, with the press and the release
    // making five calls.
    const std::vector<CRecordingPointer::Call> want = {
        {Kind::kMouse, 100, 50, platform::kMouseMove},
        {Kind::kMouse, 100, 50, platform::kMouseLeftDown},
        {Kind::kMouse, 200, 100, platform::kMouseMove},
        {Kind::kMouse, 300, 150, platform::kMouseMove},
        {Kind::kMouse, 300, 150, platform::kMouseLeftUp},  // the end point did not move
    };
    ASSERT_EQ(pointer.m_calls.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(pointer.m_calls[i].x, want[i].x) << i;
        EXPECT_EQ(pointer.m_calls[i].y, want[i].y) << i;
        EXPECT_EQ(pointer.m_calls[i].bits, want[i].bits) << i;
    }
    // The right button for a right click; none at all: the cursor only moves.
    pointer.m_calls.clear();
    // Two points at different places give move, press, move, release, which is why the press is at
    // index 1 and the release is last.
    Follow(cursor, m, EPointerButton::kRight, {10, 20});
    EXPECT_EQ(pointer.m_calls.at(1).bits, platform::kMouseRightDown);
    EXPECT_EQ(pointer.m_calls.back().bits, platform::kMouseRightUp);
    pointer.m_calls.clear();
    Follow(cursor, m, EPointerButton::kNone, {10, 20, 30});
    for (const auto& c : pointer.m_calls) EXPECT_EQ(c.bits, platform::kMouseMove);
    // A stroke lost halfway lets the button go where the cursor is.
    pointer.m_calls.clear();
    cursor.Follow(m, EPointerButton::kLeft, CLine(DevX(40), DevY(20), 50),
                  EStrokePoint::kStrokeStart, kXLines, kYLines);
    cursor.Release();
    // The first call lets the button go; the second finds none held and must add nothing, so the
    // count stays at 3: move, press, release.
    cursor.Release();
    ASSERT_EQ(pointer.m_calls.size(), 3u);
    EXPECT_EQ(pointer.m_calls[2].bits, platform::kMouseLeftUp);
    EXPECT_EQ(pointer.m_calls[2].x, 40);
}

TEST(SystemCursor, RelativeModeMovesFromWhereTheCursorWasByThePensMoveScaled) {
    CRecordingPointer pointer;
    // The starting place is set before the stroke, since relative mode counts from where the
    // cursor is when the pen comes down.
    pointer.m_cursorX = 500;
    pointer.m_cursorY = 400;
    CSystemCursor cursor;
    SystemMapping m = Screen(0, 0, 4075, 2415);
    m.relative = true;
    m.sysSensX = 0x20000;  // 2.0
    m.sysSensY = 0x8000;   // 0.5
    Follow(cursor, m, EPointerButton::kLeft, {1000, 1100, 1200});
    ASSERT_GE(pointer.m_calls.size(), 4u);
    EXPECT_EQ(pointer.m_calls[0].x, 500);  // no jump to where the pen is
    EXPECT_EQ(pointer.m_calls[0].y, 400);
    EXPECT_EQ(pointer.m_calls[2].x, 700);  // 100 lines right, twice that
    EXPECT_EQ(pointer.m_calls[2].y, 425);  // 50 lines down, half that
    EXPECT_EQ(pointer.m_calls.back().x, 900);
    EXPECT_EQ(pointer.m_calls.back().bits, platform::kMouseLeftUp);
}

// A stroke in mouse mode: pressures with positions along the pad.
void Stroke(CMouseMode& mode, const std::vector<std::uint16_t>& pressures, LONG x0 = 0) {
    for (std::size_t i = 0; i < pressures.size(); ++i) {
        const EStrokePoint where = i == 0                      ? EStrokePoint::kStrokeStart
                                   : i + 1 == pressures.size() ? EStrokePoint::kStrokeEnd
                                                               : EStrokePoint::kStrokeMove;
        // Points lie 100 lines apart, so with a screen rectangle of one pixel a line the expected
        // X is simply x0 + 100 * i.
        const LONG line = x0 + static_cast<LONG>(i) * 100;
        mode.OnPoint(CLine(DevX(line), DevY(line / 2), pressures[i]), where);
    }
}

TEST(MouseMode, PenInputMakesOneDeviceAndAFramePerPointWithTheTipInContact) {
    CRecordingPointer pointer(true);
    CMouseMode mode({0, 0, 4075, 2415}, kXLines, kYLines, 255);
    ASSERT_EQ(mode.Start(), EPointerPath::kPen);
    Stroke(mode, {255, 128, 1, 0});
    Stroke(mode, {40, 0}, 1000);
    using namespace platform;
    constexpr std::uint32_t kDown = kPointerDown | kPointerInRange | kPointerInContact;
    constexpr std::uint32_t kMove = kPointerUpdate | kPointerInRange | kPointerInContact;
    // The lift keeps the pen in range but out of contact; leaving the range takes a further frame
    // of its own.
    constexpr std::uint32_t kUp = kPointerUp | kPointerInRange;
    struct Want {
        int x;
        std::uint32_t flags, pressure;
    };
    // Pressure is scaled from the pad's 255 to 1024 and cut to a whole number: 128 * 1024 / 255
    // gives 514, 1 gives 4 and 40 gives 160. Each stroke has one frame more than it has points,
    // because its end makes two.
    const Want want[] = {{0, kDown, 1024},   {100, kMove, 514},        {200, kMove, 4},
                         {300, kUp, 0},      {300, kPointerUpdate, 0},  // the pen leaves
                         {1000, kDown, 160}, {1100, kUp, 0},           {1100, kPointerUpdate, 0}};
    const auto frames = pointer.Of(Kind::kInject);
    ASSERT_EQ(frames.size(), std::size(want));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].x, want[i].x) << i;
        EXPECT_EQ(frames[i].bits, want[i].flags) << i;
        EXPECT_EQ(frames[i].pressure, want[i].pressure) << i;
    }
    // The second stroke uses the device made for the first.
    EXPECT_EQ(pointer.Of(Kind::kCreate).size(), 1u);
    EXPECT_TRUE(pointer.Of(Kind::kMouse).empty());
}

TEST(MouseMode, APenFrameRefusedGivesWayToMouseInputForGood) {
    CRecordingPointer pointer(true);
    // The first frame, at X 0, goes through and the second, at X 100, is refused. The refused
    // frame is recorded as well, so two injections are expected below.
    pointer.m_failInjectAt = 2;
    {
        // The inner block ends the mode before the calls are checked, so a second destroy made by
        // its destructor would be counted too.
        CMouseMode mode({0, 0, 4075, 2415}, kXLines, kYLines, 255);
        ASSERT_EQ(mode.Start(), EPointerPath::kPen);
        Stroke(mode, {100, 100, 100, 0});
        EXPECT_EQ(mode.Path(), EPointerPath::kMouse);
        Stroke(mode, {100, 0}, 2000);
    }
    // Two frames, the device given up, then the stroke goes on as a drag
    // from the point that was refused; nothing is injected after.
    const auto& calls = pointer.m_calls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, Kind::kCreate);
    EXPECT_EQ(calls[1].kind, Kind::kInject);
    EXPECT_EQ(calls[2].kind, Kind::kInject);
    EXPECT_EQ(calls[3].kind, Kind::kDestroy);
    EXPECT_EQ(pointer.Of(Kind::kInject).size(), 2u);
    EXPECT_EQ(pointer.Of(Kind::kDestroy).size(), 1u);
    const auto mouse = pointer.Of(Kind::kMouse);
    // The refused point is replayed as a move and a press at X 100, so the rest of stroke 1 makes
    // five events, not three. Stroke 2 starts with the mouse at once and makes four.
    const std::vector<std::uint32_t> events = {
        platform::kMouseMove,   platform::kMouseLeftDown, platform::kMouseMove,
        platform::kMouseMove,   platform::kMouseLeftUp,  // the rest of stroke 1
        platform::kMouseMove,   platform::kMouseLeftDown, platform::kMouseMove,
        platform::kMouseLeftUp,  // stroke 2
    };
    ASSERT_EQ(mouse.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(mouse[i].bits, events[i]) << i;
    EXPECT_EQ(mouse[0].x, 100);
}

TEST(MouseMode, MouseInputWhereThereIsNoPenInputAndNothingWithoutAScreen) {
    struct Case {
        const char* what;
        bool offersPen;
        bool refuseDevice;
    };
    for (const Case& c :
         {Case{"no synthetic pen", false, false}, Case{"the pen device not made", true, true}}) {
        CRecordingPointer pointer(c.offersPen);
        pointer.m_refuseDevice = c.refuseDevice;
        CMouseMode mode({0, 0, 4075, 2415}, kXLines, kYLines, 127);
        EXPECT_EQ(mode.Start(), EPointerPath::kMouse) << c.what;
        Stroke(mode, {60, 60, 0});
        mode.Release();  // no stroke under way: nothing
        const auto mouse = pointer.Of(Kind::kMouse);
        // Three points make a move and a press, two more moves and a release. The extra Release
        // above would show as a sixth event.
        ASSERT_EQ(mouse.size(), 5u) << c.what;
        EXPECT_EQ(mouse[1].bits, platform::kMouseLeftDown) << c.what;
        EXPECT_EQ(mouse[4].bits, platform::kMouseLeftUp) << c.what;
        EXPECT_EQ(mouse[4].x, 200) << c.what;
        EXPECT_TRUE(pointer.Of(Kind::kInject).empty()) << c.what;
    }
    CRecordingPointer pointer(true);
    // A rectangle with no extent leaves nothing to map onto, so Start picks no path, and not even
    // a pen device is made.
    CMouseMode none({0, 0, 0, 0}, kXLines, kYLines, 127);
    EXPECT_EQ(none.Start(), EPointerPath::kNone);
    Stroke(none, {60, 0});
    EXPECT_TRUE(pointer.m_calls.empty());
}

TEST(MouseMode, AStrokeLostHalfwayLiftsTheTip) {
    for (bool pen : {true, false}) {
        CRecordingPointer pointer(pen);
        CMouseMode mode({0, 0, 4075, 2415}, kXLines, kYLines, 255);
        mode.Start();
        mode.OnPoint(CLine(DevX(10), DevY(10), 80), EStrokePoint::kStrokeStart);
        mode.Release();
        // This refers to an element of the recorded calls, so read it before anything more is
        // recorded.
        const auto& last = pointer.m_calls.back();
        if (pen) {
            EXPECT_EQ(last.kind, Kind::kInject);
            EXPECT_EQ(last.bits, platform::kPointerUpdate);
        } else {
            EXPECT_EQ(last.bits, platform::kMouseLeftUp);
        }
        // Its end point coming later starts nothing.
        const std::size_t before = pointer.m_calls.size();
        // The release already closed the stroke; an end point handled again would record a second
        // lift.
        mode.OnPoint(CLine(DevX(10), DevY(10), 0), EStrokePoint::kStrokeEnd);
        EXPECT_EQ(pointer.m_calls.size(), before);
    }
}

}  // namespace
