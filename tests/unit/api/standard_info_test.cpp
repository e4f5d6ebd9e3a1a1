// WTInfoA and WTInfoW while the standard profile answers, and WTInfoW in
// the classic one.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "api/device_info.h"
#include "platform/platform.h"
#include "support/installed_driver.h"
#include "wintab/wintab_api.h"

namespace {

using Bytes32 = std::array<BYTE, 32>;

// A driver of the mode and profile (CInstalledDriver makes its device
// blocks as a load does).
DriverState Settings(int mode, ECompatibility compatibility) {
    DriverState s;
    s.nProtocolMode = mode;
    s.eCompatibility = compatibility;
    return s;
}

// The parameter is the protocol mode, so each test here runs once per mode listed at the
// instantiation below. Expected values that differ between modes come from SmallPad and
// PressureMax.
class StandardInfoTest : public ::testing::TestWithParam<int> {
protected:
    // A member initialiser can call GetParam because gtest sets the parameter before it builds the
    // fixture. The driver is therefore in place before a test body starts.
    CInstalledDriver m_driver{Settings(GetParam(), ECompatibility::Standard)};

    // Asks twice, as a client does: a null buffer for the size, then the real read, and both must
    // report the same size. T must be at least as large as the answer, since the call is told no
    // buffer size. The checks are non-fatal, so after a mismatch the caller still gets the value,
    // zeroed where nothing was written.
    template <class T>
    static T Get(UINT category, UINT index, UINT expectedSize = sizeof(T)) {
        T value{};
        EXPECT_EQ(WTInfoA(category, index, nullptr), expectedSize);
        EXPECT_EQ(WTInfoA(category, index, &value), expectedSize);
        return value;
    }
    // Mode 2 is the one listed mode whose pad measures 1200 by 600; the others expect 4075 by
    // 2415.
    bool SmallPad() const { return GetParam() == 2; }
    // What the mode's frames can carry: a full byte only where long frames
    // are descrambled (mode 0) or carry the key (mode 3); plain long frames
    // (mode 1) and short ones keep bit 7 clear.
    UINT PressureMax() const { return GetParam() == 0 || GetParam() == 3 ? 255 : 127; }
};

// Cursor and device counts must agree with each other: three cursors, the first of them number 0,
// and one device, so the category after WTI_DEVICES answers 0.
TEST_P(StandardInfoTest, TheDeviceHasThreeCursorsAndItsModesPressureRange) {
    EXPECT_EQ(Get<UINT>(WTI_INTERFACE, IFC_NCURSORS), 3u);
    EXPECT_EQ(Get<WORD>(WTI_INTERFACE, IFC_SPECVERSION), 0x0104);
    EXPECT_EQ(Get<UINT>(WTI_INTERFACE, IFC_CTXOPTIONS) & CXO_CSRMESSAGES, CXO_CSRMESSAGES);
    EXPECT_EQ(Get<UINT>(WTI_DEVICES, DVC_NCSRTYPES), 3u);
    EXPECT_EQ(Get<UINT>(WTI_DEVICES, DVC_FIRSTCSR), 0u);
    EXPECT_EQ(Get<UINT>(WTI_DEVICES, DVC_PKTMODE), PK_BUTTONS);
    const AXIS pressure = Get<AXIS>(WTI_DEVICES, DVC_NPRESSURE);
    EXPECT_EQ(pressure.axMin, 0);
    EXPECT_EQ(static_cast<UINT>(pressure.axMax), PressureMax());
    const AXIS x = Get<AXIS>(WTI_DEVICES, DVC_X);
    EXPECT_EQ(x.axMax, SmallPad() ? 1200 : 4075);
    char name[64] = {};
    EXPECT_EQ(WTInfoA(WTI_DEVICES, DVC_NAME, name), 16u);  // with its terminator
    EXPECT_STREQ(name, "inkSlab Device ");
    EXPECT_EQ(WTInfoA(WTI_DEVICES + 1, 0, name), 0u);
}

TEST_P(StandardInfoTest, ThePenIsCursorOneAndTheOthersAreInactive) {
    for (UINT cursor = 0; cursor < 3; ++cursor) {
        SCOPED_TRACE(cursor);
        const UINT c = WTI_CURSORS + cursor;
        EXPECT_EQ(Get<BOOL>(c, CSR_ACTIVE), cursor == 1 ? 1 : 0);
        char name[40] = {};
        // A size of 1 would be the terminator alone, so this demands a name that is not empty.
        EXPECT_GT(WTInfoA(c, CSR_NAME, name), 1u);
        BYTE map[32];
        // Get returns the array by value. The copy has to happen within this statement, because
        // the temporary that data() points into is gone after it.
        std::memcpy(map, Get<Bytes32>(c, CSR_BUTTONMAP).data(), 32);
        // The map is the identity: physical button i is reported as logical button i.
        for (int i = 0; i < 32; ++i) EXPECT_EQ(map[i], i);
    }
    const UINT pen = WTI_CURSORS + 1;
    const UINT type = Get<UINT>(pen, CSR_TYPE);
    EXPECT_EQ(type & 0x0006, 0x0002u);  // a stylus, as clients test it
    // The line above fixes the two low mask bits, so this fails just when bits 8 to 11 hold 9.
    EXPECT_NE(type & 0x0F06, 0x0902u);
    const WTPKT data = Get<WTPKT>(pen, CSR_PKTDATA);
    for (WTPKT bit : {PK_CURSOR, PK_BUTTONS, PK_X, PK_Y, PK_NORMAL_PRESSURE, PK_STATUS})
        EXPECT_EQ(data & bit, bit) << bit;
    EXPECT_EQ(Get<BYTE>(pen, CSR_BUTTONS), 1);
    EXPECT_EQ(Get<Bytes32>(pen, CSR_SYSBTNMAP)[0], SBN_LCLICK);
    // The response comes as two values, and the second has to match the top of the pressure axis
    // for the mode: 255 in modes 0 and 3, 127 in the others.
    const auto response = Get<std::array<UINT, 2>>(pen, CSR_NPRESPONSE);
    EXPECT_EQ(response[1], PressureMax());
    char names[16] = {};
    EXPECT_EQ(WTInfoA(pen, CSR_BTNNAMES, names), 5u);
    // The length is passed explicitly because the list holds a null after the name and another to
    // end it. A string built from the bare pointer would stop after "Tip" and miss the second one.
    EXPECT_EQ(std::string(names, 5), std::string("Tip\0\0", 5));
    EXPECT_EQ(WTInfoA(WTI_CURSORS + 3, CSR_ACTIVE, names), 0u);
}

TEST_P(StandardInfoTest, DefaultContextsAreUsable) {
    // Two of the four categories are system contexts and two are digitizing ones. They share the
    // input range and differ in CXO_SYSTEM and in the output rectangle.
    for (UINT category : {WTI_DEFCONTEXT, WTI_DEFSYSCTX, WTI_DDCTXS, WTI_DSCTXS}) {
        SCOPED_TRACE(category);
        const LOGCONTEXTA c = Get<LOGCONTEXTA>(category, 0);
        const bool system = category == WTI_DEFSYSCTX || category == WTI_DSCTXS;
        EXPECT_EQ(c.lcOptions & CXO_SYSTEM, system ? CXO_SYSTEM : 0u);
        EXPECT_EQ(c.lcMsgBase, WT_DEFBASE);
        EXPECT_EQ(c.lcInExtX, SmallPad() ? 1200 : 4075);
        EXPECT_EQ(c.lcInExtY, SmallPad() ? 600 : 2415);
        if (system) {
            // The output is the screen, as the system rectangle gives it.
            EXPECT_EQ(c.lcOutOrgX, c.lcSysOrgX);
            EXPECT_EQ(c.lcOutOrgY, c.lcSysOrgY);
            EXPECT_EQ(c.lcOutExtX, c.lcSysExtX);
            EXPECT_EQ(c.lcOutExtY, c.lcSysExtY);
            // This holds without a screen too, because the system rectangle then takes the pad's
            // extents, as checked further down.
            EXPECT_GT(c.lcOutExtX, 0);
            EXPECT_GT(c.lcOutExtY, 0);
        } else {
            EXPECT_EQ(c.lcOutOrgX, 0);
            EXPECT_EQ(c.lcOutOrgY, 0);
            // Output equals input with the origin at 0, so a digitizing context reports pad
            // coordinates unscaled.
            EXPECT_EQ(c.lcOutExtX, c.lcInExtX);
            EXPECT_EQ(c.lcOutExtY, c.lcInExtY);
        }
        EXPECT_EQ(c.lcPktData & (PK_X | PK_Y | PK_NORMAL_PRESSURE),
                  PK_X | PK_Y | PK_NORMAL_PRESSURE);
        // The system rectangle is the virtual screen, or the pad's where
        // there is none (natively).
        const platform::ScreenRect screen = platform::VirtualScreen();
        // One missing dimension is enough to fall back to the pad. In mode 2 the system rectangle
        // is then 0, 0, 1200, 600.
        const bool noScreen = screen.width <= 0 || screen.height <= 0;
        EXPECT_EQ(c.lcSysOrgX, noScreen ? 0 : screen.x);
        EXPECT_EQ(c.lcSysOrgY, noScreen ? 0 : screen.y);
        EXPECT_EQ(c.lcSysExtX, noScreen ? c.lcInExtX : screen.width);
        EXPECT_EQ(c.lcSysExtY, noScreen ? c.lcInExtY : screen.height);
    }
    LOGCONTEXTA c;
    EXPECT_EQ(WTInfoA(WTI_DSCTXS + 1, 0, &c), 0u);
}

TEST_P(StandardInfoTest, WideAnswersAreUtf16CountedInBytes) {
    const std::u16string id = u"inkSlab signaturecapture 1.0";
    // Sizes count bytes, terminator included: 28 characters and the null make 29 units, so 58
    // bytes.
    const UINT idBytes = static_cast<UINT>((id.size() + 1) * 2);
    EXPECT_EQ(WTInfoW(WTI_INTERFACE, IFC_WINTABID, nullptr), idBytes);
    char16_t text[64];
    // Fills the buffer with a pattern so that a write beyond the terminator shows up at the check
    // on index 29.
    std::memset(text, 0xA5, sizeof text);
    EXPECT_EQ(WTInfoW(WTI_INTERFACE, IFC_WINTABID, text), idBytes);
    EXPECT_EQ(std::u16string(text), id);
    EXPECT_EQ(static_cast<std::uint16_t>(text[id.size() + 1]), 0xA5A5);  // nothing past it

    // The same 16 characters as in the narrow form, at two bytes each.
    EXPECT_EQ(WTInfoW(WTI_DEVICES, DVC_NAME, text), 32u);
    EXPECT_EQ(std::u16string(text), u"inkSlab Device ");
    EXPECT_EQ(WTInfoW(WTI_CURSORS + 1, CSR_NAME, text), 24u);
    EXPECT_EQ(std::u16string(text), u"inkSlab Pen");
    EXPECT_EQ(WTInfoW(WTI_CURSORS + 1, CSR_BTNNAMES, text), 10u);
    EXPECT_EQ(std::u16string(text, 5), std::u16string(u"Tip\0\0", 5));
    // An empty identifier still answers with its terminator, 2 bytes. The classic profile gives 0
    // here.
    EXPECT_EQ(WTInfoW(WTI_DEVICES, DVC_PNPID, text), 2u);

    LOGCONTEXTW wide;
    // The narrow record has 172 bytes, 40 of them lcName. Doubling the name adds 40 and gives 212.
    EXPECT_EQ(WTInfoW(WTI_DEFSYSCTX, 0, nullptr), 212u);
    EXPECT_EQ(WTInfoW(WTI_DEFSYSCTX, 0, &wide), 212u);
    LOGCONTEXTA narrow;
    WTInfoA(WTI_DEFSYSCTX, 0, &narrow);
    EXPECT_EQ(std::u16string(wide.lcName), u"TmpCtx");
    // Compares from lcOptions on, since the names differ in width and shift what follows. The
    // remaining 132 bytes hold no text and must be identical in both forms.
    EXPECT_EQ(std::memcmp(&wide.lcOptions, &narrow.lcOptions, 172 - 40), 0);

    AXIS x;
    EXPECT_EQ(WTInfoW(WTI_DEVICES, DVC_X, &x), 16u);
    EXPECT_EQ(x.axMax, SmallPad() ? 1200 : 4075);
    EXPECT_EQ(WTInfoW(0, 0, nullptr), 1000u);
    EXPECT_EQ(WTInfoW(WTI_EXTENSIONS, 0, text), 0u);
}

// A cursor that does not exist has no answer, its name included, in either
// form.
TEST_P(StandardInfoTest, CursorsBeyondTheThreeAnswerNothing) {
    // 3 is the first number past the eraser, and 99 the last before the extension categories
    // begin.
    for (UINT cursor : {3u, 4u, 50u, 99u}) {
        for (UINT index : {0u, CSR_NAME, CSR_ACTIVE, CSR_BTNNAMES, CSR_TYPE}) {
            SCOPED_TRACE(std::to_string(cursor) + ", " + std::to_string(index));
            char16_t text[300];
            std::memset(text, 0xA5, sizeof text);
            EXPECT_EQ(WTInfoW(WTI_CURSORS + cursor, index, nullptr), 0u);
            EXPECT_EQ(WTInfoW(WTI_CURSORS + cursor, index, text), 0u);
            EXPECT_EQ(WTInfoA(WTI_CURSORS + cursor, index, nullptr), 0u);
            EXPECT_EQ(WTInfoA(WTI_CURSORS + cursor, index, text), 0u);
            // A fatal check ends the test at the first changed unit instead of reporting up to 300
            // of them.
            for (char16_t c : text) ASSERT_EQ(static_cast<std::uint16_t>(c), 0xA5A5);
        }
    }
    char16_t name[40] = {};
    EXPECT_EQ(WTInfoW(WTI_CURSORS + 2, CSR_NAME, name), 30u);  // the last one there is
    EXPECT_EQ(std::u16string(name), u"inkSlab Eraser");
}

// The list covers both pad sizes and both pressure limits; mode 5 expects the large pad and 127.
INSTANTIATE_TEST_SUITE_P(Modes, StandardInfoTest, ::testing::Values(0, 1, 2, 3, 5));

TEST(ClassicWideInfo, GivesTheClassicAnswersInWideForm) {
    // Not used by name again, but it has to be a named local so that the driver lives until the
    // test ends.
    CInstalledDriver driver{Settings(0, ECompatibility::Classic)};
    char16_t text[64] = {};
    EXPECT_EQ(WTInfoW(WTI_INTERFACE, IFC_WINTABID, text), 58u);
    EXPECT_EQ(std::u16string(text), u"inkSlab signaturecapture 1.0");
    // The classic profile has one cursor, and its empty name is still an answer: 2 bytes for the
    // terminator, unlike the 0 for a missing cursor below.
    EXPECT_EQ(WTInfoW(WTI_CURSORS, CSR_NAME, text), 2u);  // the empty name
    UINT n = 0;
    EXPECT_EQ(WTInfoW(WTI_INTERFACE, IFC_NCURSORS, &n), 4u);
    EXPECT_EQ(n, 1u);
    LOGCONTEXTW wide;
    EXPECT_EQ(WTInfoW(WTI_DEFCONTEXT, 0, &wide), 212u);
    // The standard profile fills in this extent and sets lcMsgBase to WT_DEFBASE; the classic one
    // leaves both at 0.
    EXPECT_EQ(wide.lcOutExtX, 0);
    EXPECT_EQ(wide.lcMsgBase, 0u);
    EXPECT_EQ(WTInfoW(WTI_CURSORS + 1, 0, text), 0u);
    // What WTInfoA leaves unanswered the wide form does too: the name of a
    // cursor that is not there, the empty identifier the table stops before.
    std::memset(text, 0xA5, sizeof text);
    char narrow[64];
    EXPECT_EQ(WTInfoA(WTI_CURSORS + 1, CSR_NAME, narrow), 0u);
    EXPECT_EQ(WTInfoW(WTI_CURSORS + 1, CSR_NAME, text), 0u);
    EXPECT_EQ(WTInfoW(WTI_CURSORS + 1, CSR_NAME, nullptr), 0u);
    EXPECT_EQ(WTInfoW(WTI_DEVICES, DVC_PNPID, text), 0u);
    for (char16_t c : text) ASSERT_EQ(static_cast<std::uint16_t>(c), 0xA5A5);
}

}  // namespace
