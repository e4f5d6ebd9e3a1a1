// Compatibility=auto: the evidence that makes a process standard, the calls
// that leave it classic, a classic context that moves to the standard policy
// when the application treats it as one before anything was delivered, the
// default contexts' answers, and the program's own profile with its record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/default_context.h"
#include "config/program_profiles.h"
#include "core/profile_policy.h"
#include "support/loaded_driver.h"
#include "support/pad_frames.h"
#include "wintab/wintab_api.h"

namespace {

bool StandardNow() { return &LoadedDriver()->NewContextPolicy() == &StandardPolicy(); }

DriverSettings WithCompatibility(const char* compatibility) {
    DriverSettings s;
    s.compatibility = compatibility;
    return s;
}

// A context as a client for the classic driver fills it: the default
// context with an output rectangle of its own.
LOGCONTEXTA ClassicRecord() {
    LOGCONTEXTA lc{};
    WTInfoA(WTI_DEFCONTEXT, 0, &lc);
    lc.lcPktData = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
    lc.lcOutExtX = 1024;
    lc.lcOutExtY = 768;
    return lc;
}

struct EvidenceCase {
    const char* evidence;  // what the driver names
    std::function<void(HWND window, HCTX open)> call;
};

const std::vector<EvidenceCase>& EvidenceCases() {
    static BYTE buf[1100];
    static const std::vector<EvidenceCase> cases = {
        {"WTInfo(WTI_DDCTXS)", [](HWND, HCTX) { WTInfoA(WTI_DDCTXS, 0, buf); }},
        {"WTInfo(WTI_DDCTXS)", [](HWND, HCTX) { WTInfoA(WTI_DDCTXS + 1, 0, nullptr); }},
        {"WTInfo(WTI_DSCTXS)", [](HWND, HCTX) { WTInfoA(WTI_DSCTXS, 0, buf); }},
        {"WTInfo(WTI_EXTENSIONS)", [](HWND, HCTX) { WTInfoA(WTI_EXTENSIONS + 2, 1, buf); }},
        {"WTInfo of one context field", [](HWND, HCTX) { WTInfoA(WTI_DEFSYSCTX, 9, buf); }},
        {"WTInfoW", [](HWND, HCTX) { WTInfoW(WTI_INTERFACE, IFC_NDEVICES, buf); }},
        {"WTOpenW", [](HWND, HCTX) { WTOpenW(nullptr, nullptr, 0); }},
        {"WTGetW", [](HWND, HCTX h) { WTGetW(h, nullptr); }},
        {"WTSetW", [](HWND, HCTX h) { WTSetW(h, nullptr); }},
        {"WTMgrOpen", [](HWND w, HCTX) { WTMgrOpen(w, WT_DEFBASE); }},
        {"WTPacketsPeek", [](HWND, HCTX h) { WTPacketsPeek(h, 4, buf); }},
        {"WTDataGet", [](HWND, HCTX h) { WTDataGet(h, 1, 2, 4, buf, nullptr); }},
        {"WTDataPeek", [](HWND, HCTX h) { WTDataPeek(h, 1, 2, 4, buf, nullptr); }},
        {"WTQueuePacketsEx",
         [](HWND, HCTX h) {
             UINT a = 0, b = 0;
             WTQueuePacketsEx(h, &a, &b);
         }},
        {"WTQueueSizeSet", [](HWND, HCTX h) { WTQueueSizeSet(h, 64); }},
        {"WTOpen asking relative packet data",
         [](HWND w, HCTX) {
             LOGCONTEXTA lc = ClassicRecord();
             lc.lcPktMode = PK_BUTTONS;
             WTOpenA(w, &lc, 0);
         }},
    };
    return cases;
}

TEST(AutoEvidence, EachCallMakesTheProcessStandardAndIsNamed) {
    for (const EvidenceCase& c : EvidenceCases()) {
        for (const char* setting : {"auto", "classic"}) {
            SCOPED_TRACE(std::string(c.evidence) + " under " + setting);
            CLoadedDriver driver(WithCompatibility(setting));
            LOGCONTEXTA lc = ClassicRecord();
            HCTX h = WTOpenA(driver.Window(), &lc, 0);
            ASSERT_NE(h, nullptr);
            EXPECT_FALSE(StandardNow());
            c.call(driver.Window(), h);
            EXPECT_STREQ(driver.Driver().Evidence(), c.evidence);
            // An explicit classic keeps every answer whatever the calls.
            EXPECT_EQ(StandardNow(), std::strcmp(setting, "auto") == 0);
            WTClose(h);
        }
    }
}

// What an application written for the classic driver calls, each call that
// the classic tables serve (constant answers included), leaves auto classic.
TEST(AutoEvidence, TheClassicCallsLeaveItClassic) {
    CLoadedDriver driver;
    BYTE buf[1100];
    for (UINT category :
         {0u, WTI_INTERFACE, WTI_STATUS, WTI_DEVICES, WTI_CURSORS, 101u, 201u, 600u})
        for (UINT index = 0; index < 20; ++index) WTInfoA(category, index, buf);
    // The default contexts whole (one field of them is a newer client's query).
    WTInfoA(WTI_DEFCONTEXT, 0, buf);
    WTInfoA(WTI_DEFSYSCTX, 0, buf);
    LOGCONTEXTA lc = ClassicRecord();
    HCTX h = WTOpenA(driver.Window(), &lc, 1);
    WTEnable(h, 0);
    WTEnable(h, 1);
    WTOverlap(h, 1);
    WTConfig(h, driver.Window());
    WTGetA(h, nullptr);
    WTSetA(h, &lc);
    WTExtGet(h, 0, buf);
    WTSave(h, buf);
    WTPacketsGet(h, 4, buf);
    WTPacket(h, 1, buf);
    WTQueueSizeGet(h);
    WTQueuePackets(h);
    HCTX restored = WTRestore(driver.Window(), buf, 1);
    WTClose(restored);
    WTClose(h);
    EXPECT_EQ(driver.Driver().Evidence(), nullptr);
    EXPECT_FALSE(StandardNow());
}

// The queue calls with null pointers and bad counts write nothing and
// answer 0 whether their context is still classic or has moved.
TEST(AutoEvidence, TheQueueCallsRefuseNullPointersInEitherProfile) {
    for (const char* setting : {"auto", "classic", "standard"}) {
        SCOPED_TRACE(setting);
        CLoadedDriver driver(WithCompatibility(setting));
        LOGCONTEXTA lc = ClassicRecord();
        HCTX h = WTOpenA(driver.Window(), &lc, 0);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(WTPacketsPeek(h, INT_MIN, nullptr), 0);
        EXPECT_EQ(WTDataGet(h, 5, 1, -1, nullptr, nullptr), 0);
        EXPECT_EQ(WTDataPeek(nullptr, 0, 0xFFFFFFFFu, INT_MAX, nullptr, nullptr), 0);
        EXPECT_EQ(WTQueueSizeSet(h, -1), 0);
        EXPECT_EQ(WTQueuePacketsEx(h, nullptr, nullptr), 0);
        EXPECT_EQ(WTClose(h), 1);
    }
}

// Streams one short stroke into the open context and waits for its
// messages: the enter, at least three packets (the first frame of a
// stream may go to finding the frames' start) and the leave.
void DeliverAStroke(CLoadedDriver& driver, std::size_t messagesBefore, int frame) {
    padframes::Bytes frames = padframes::LongFrame(5, 6, 50, frame);
    padframes::Append(frames, padframes::LongFrame(6, 7, 50, frame + 1));
    padframes::Append(frames, padframes::LongFrame(7, 8, 50, frame + 2));
    padframes::Append(frames, padframes::LongFrame(7, 8, 0, frame + 3));
    const std::size_t messagesAfter = messagesBefore + 5;
    driver.m_line.AddBytesAfter(10, frames);
    ASSERT_TRUE(driver.m_window.WaitForCount(messagesAfter));
}

struct MoveCase {
    const char* what;
    const char* setting;
    UINT msgBase;
    bool strokeFirst;  // a stroke is delivered before the call
    std::function<void(HCTX)> call;
    bool moves;
};

TEST(AutoMove, AContextMovesOnlyWhereNothingItHadChanges) {
    const auto sizeSet = [](HCTX h) { WTQueueSizeSet(h, 256); };
    const auto getA = [](HCTX h) {
        LOGCONTEXTA got{};
        WTGetA(h, &got);
    };
    const MoveCase cases[] = {
        {"WTQueueSizeSet right after the open", "auto", 0, false, sizeSet, true},
        {"WTGetA right after the open", "auto", 0, false, getA, true},
        {"WTPacketsPeek right after the open", "auto", 0, false,
         [](HCTX h) { WTPacketsPeek(h, 1, nullptr); }, true},
        {"after a stroke was delivered", "auto", 0, true, sizeSet, false},
        {"WTGetA after a stroke", "auto", 0, true, getA, false},
        {"a message base of its own", "auto", WT_DEFBASE, false, sizeSet, false},
        {"explicit classic", "classic", 0, false, sizeSet, false},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLoadedDriver driver(WithCompatibility(c.setting));
        LOGCONTEXTA lc = ClassicRecord();
        lc.lcMsgBase = c.msgBase;
        lc.lcOptions |= CXO_MESSAGES;
        // Bytes are streamed once the port is open and purged.
        driver.m_serial.HoldBeforeByte(0);
        HCTX h = WTOpenA(driver.Window(), &lc, 1);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(driver.m_serial.WaitUntilHeld());
        driver.m_serial.Release();
        // The open message and the open-time proximity.
        ASSERT_TRUE(driver.m_window.WaitForCount(2));
        if (c.strokeFirst) DeliverAStroke(driver, 2, 1);
        driver.m_window.Clear();
        c.call(h);
        const ContextView view = CLoadedDriver::ViewOf(h);
        ASSERT_TRUE(view.open);
        EXPECT_EQ(view.policy == &StandardPolicy(), c.moves);
        // Moved, it answers as a standard context: its queue is bounded and
        // takes sizes, WTGetA writes its record, the base gives the same
        // numbers the classic numbering of base 0 gave.
        EXPECT_EQ(WTQueueSizeSet(h, 256), c.moves ? 1 : 0);
        LOGCONTEXTA got{};
        std::memset(&got, 0x5A, sizeof got);
        WTGetA(h, &got);
        EXPECT_EQ(got.lcMsgBase, c.moves ? WT_DEFBASE : 0x5A5A5A5Au);
        if (c.moves) {
            // Its packets come at the same numbers, with their serials.
            DeliverAStroke(driver, 0, 5);
            const std::vector<RecordedMessage> m = driver.m_window.Messages();
            ASSERT_GE(m.size(), 5u);
            EXPECT_EQ(m[0], Posted(WT_PROXIMITY, AsWParam(h), kProximityEnter));
            EXPECT_EQ(m[1], Posted(WT_PACKET, 1, AsLParam(h)));
            EXPECT_EQ(m[2], Posted(WT_PACKET, 2, AsLParam(h)));
        }
        WTClose(h);
    }
}

TEST(AutoMove, AMovedContextIsOneOfSeveral) {
    CLoadedDriver driver;
    LOGCONTEXTA lc = ClassicRecord();
    HCTX first = WTOpenA(driver.Window(), &lc, 0);
    ASSERT_EQ(WTQueueSizeSet(first, 32), 1);
    // A second open no longer supersedes it: both are open, each its own.
    HCTX second = WTOpenA(driver.Window(), &lc, 0);
    EXPECT_TRUE(CLoadedDriver::ViewOf(first).open);
    EXPECT_TRUE(CLoadedDriver::ViewOf(second).open);
    EXPECT_EQ(WTQueueSizeGet(first), 32);
    EXPECT_EQ(WTQueueSizeGet(second), 128);
    EXPECT_EQ(WTClose(first), 1);
    EXPECT_EQ(WTClose(first), 0);  // refused: the handle names no open context
    EXPECT_EQ(WTClose(second), 1);
}

TEST(AutoDefaultContexts, GiveAnOutputRectangleAndKeepEveryOtherClassicField) {
    for (const UINT category : {WTI_DEFCONTEXT, WTI_DEFSYSCTX}) {
        SCOPED_TRACE(category);
        const bool system = category == WTI_DEFSYSCTX;
        LOGCONTEXTA classic{}, automatic{}, standard{};
        {
            CLoadedDriver driver(WithCompatibility("classic"));
            ASSERT_EQ(WTInfoA(category, 0, &classic), sizeof classic);
            EXPECT_EQ(classic.lcOutExtX, 0);  // the specified answer
            EXPECT_EQ(classic.lcOutExtY, 0);
        }
        {
            CLoadedDriver driver;
            ASSERT_EQ(WTInfoA(category, 0, &automatic), sizeof automatic);
            FillStandardDefaultContext(&standard, system);
            EXPECT_FALSE(StandardNow());
        }
        EXPECT_EQ(automatic.lcOutOrgX, standard.lcOutOrgX);
        EXPECT_EQ(automatic.lcOutOrgY, standard.lcOutOrgY);
        EXPECT_EQ(automatic.lcOutExtX, standard.lcOutExtX);
        EXPECT_EQ(automatic.lcOutExtY, standard.lcOutExtY);
        EXPECT_GT(automatic.lcOutExtX, 0);
        EXPECT_GT(automatic.lcOutExtY, 0);
        LOGCONTEXTA rest = automatic;
        rest.lcOutOrgX = rest.lcOutOrgY = rest.lcOutExtX = rest.lcOutExtY = 0;
        if (system) {
            EXPECT_EQ(automatic.lcSysExtX, standard.lcSysExtX);
            EXPECT_EQ(automatic.lcSysExtY, standard.lcSysExtY);
            rest.lcSysOrgX = classic.lcSysOrgX;
            rest.lcSysOrgY = classic.lcSysOrgY;
            rest.lcSysExtX = classic.lcSysExtX;
            rest.lcSysExtY = classic.lcSysExtY;
        }
        EXPECT_EQ(std::memcmp(&rest, &classic, sizeof rest), 0);
    }
}

TEST(AutoDefaultContexts, TheDeviceContextQueryIsAnsweredAsStandard) {
    CLoadedDriver driver;
    LOGCONTEXTA lc{};
    EXPECT_EQ(WTInfoA(WTI_DDCTXS, 0, &lc), sizeof lc);
    EXPECT_EQ(lc.lcMsgBase, WT_DEFBASE);
    EXPECT_EQ(lc.lcInExtX, 4075);
}

// ---- the program's own profile and its record

std::string Stored(CLoadedDriver& d, const char* name) {
    auto v = d.m_registry.Get(CLoadedDriver::ProgramKey(), name);
    if (!v) return "(none)";
    return std::string(v->data.begin(), v->data.end()).c_str();
}

struct OverrideCase {
    const char* global;  // null: no value
    const char* own;     // the program's; null: none
    ECompatibility effective;
    ECompatibilitySource source;
    const char* profile;  // what the record says at the first call
    const char* reason;
};

TEST(ProgramProfile, TheProgramsOwnValueOverridesTheGlobalOneAndIsRecorded) {
    const std::string key = "the override Applications\\" + [] {
        char name[kProgramNameSize] = {};
        platform::ProgramFileName(name, sizeof name);
        return std::string(name);
    }() + "\\Compatibility=";
    const std::string noEvidence = ", and no call that only a Wintab 1.1+ client makes (yet)";
    const OverrideCase cases[] = {
        {nullptr, nullptr, ECompatibility::Auto, ECompatibilitySource::Setting, "classic",
         "the setting Compatibility=auto"},
        {"classic", nullptr, ECompatibility::Classic, ECompatibilitySource::Setting, "classic",
         "the setting Compatibility=classic"},
        {"classic", "standard", ECompatibility::Standard, ECompatibilitySource::Override,
         "standard", "override standard"},
        {"standard", "Classic", ECompatibility::Classic, ECompatibilitySource::Override, "classic",
         "override classic"},
        {"classic", "AUTO", ECompatibility::Auto, ECompatibilitySource::Override, "classic",
         "override auto"},
        // A value that names no profile is no override.
        {"standard", "sometimes", ECompatibility::Standard, ECompatibilitySource::Setting,
         "standard", "the setting Compatibility=standard"},
        {"standard", "", ECompatibility::Standard, ECompatibilitySource::Setting, "standard",
         "the setting Compatibility=standard"},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(std::string(c.global ? c.global : "-") + " / " + (c.own ? c.own : "-"));
        DriverSettings s = WithCompatibility(c.global);
        s.programCompatibility = c.own;
        CLoadedDriver driver(s);
        // The effective value, which the pad service's choice tests.
        EXPECT_EQ(driver.Driver().Settings().eCompatibility, c.effective);
        EXPECT_EQ(driver.Driver().Settings().eCompatibilitySource, c.source);
        // Loading alone records nothing: the first call does.
        EXPECT_EQ(Stored(driver, "LastUse"), "(none)");
        WTInfoA(0, 0, nullptr);
        EXPECT_EQ(Stored(driver, "Profile"), c.profile);
        std::string reason = c.reason;
        if (reason.rfind("override ", 0) == 0) reason = key + reason.substr(9);
        if (c.effective == ECompatibility::Auto) reason += noEvidence;
        EXPECT_EQ(Stored(driver, "Reason"), reason);
        EXPECT_EQ(Stored(driver, "LastUse").size(), std::string("2027-01-04 12:05:07").size());
        // The driver never writes the override.
        EXPECT_EQ(Stored(driver, "Compatibility"), c.own ? c.own : "(none)");
    }
}

TEST(ProgramProfile, TheRecordNamesTheEvidenceThatMadeItStandard) {
    CLoadedDriver driver;
    LOGCONTEXTA lc = ClassicRecord();
    HCTX h = WTOpenA(driver.Window(), &lc, 0);
    EXPECT_EQ(Stored(driver, "Profile"), "classic");
    WTQueueSizeSet(h, 64);
    EXPECT_EQ(Stored(driver, "Profile"), "standard");
    EXPECT_EQ(Stored(driver, "Reason"),
              "the setting Compatibility=auto, and the evidence WTQueueSizeSet");
    // Later evidence changes nothing: the first one is kept.
    WTInfoW(0, 0, nullptr);
    EXPECT_EQ(Stored(driver, "Reason"),
              "the setting Compatibility=auto, and the evidence WTQueueSizeSet");
    WTClose(h);
}

TEST(ProgramProfile, ProgramNamesAndProfileWords) {
    EXPECT_TRUE(IsProgramName("gimp-2.10.exe"));
    EXPECT_TRUE(IsProgramName("My Paint Program.EXE"));
    for (const char* bad : {"", "a\\b.exe", "tab\there.exe", "bell\a.exe"})
        EXPECT_FALSE(IsProgramName(bad)) << bad;
    EXPECT_FALSE(IsProgramName(std::string(201, 'x')));
    EXPECT_EQ(ParseProfileWord("Standard"), ECompatibility::Standard);
    EXPECT_EQ(ParseProfileWord("CLASSIC"), ECompatibility::Classic);
    EXPECT_EQ(ParseProfileWord("auto"), ECompatibility::Auto);
    for (const char* bad : {"", "autos", "stand", "classic ", "1"})
        EXPECT_EQ(ParseProfileWord(bad), std::nullopt) << bad;
}

TEST(ProgramProfile, OverridesAreSetListedAndCleared) {
    CLoadedDriver driver;
    ASSERT_TRUE(SetProgramOverride("paint.exe", ECompatibility::Standard));
    ASSERT_TRUE(SetProgramOverride("cad.exe", ECompatibility::Classic));
    EXPECT_EQ(ProgramOverride("paint.exe"), ECompatibility::Standard);
    WTInfoA(0, 0, nullptr);  // this program's record
    std::vector<std::string> names;
    for (const ProgramProfile& p : ProgramProfiles()) names.push_back(p.program);
    EXPECT_EQ(names.size(), 3u);
    ASSERT_TRUE(SetProgramOverride("paint.exe", std::nullopt));
    EXPECT_EQ(ProgramOverride("paint.exe"), std::nullopt);
    // Clearing what is not there succeeds; a bad name is refused.
    EXPECT_TRUE(SetProgramOverride("never.exe", std::nullopt));
    EXPECT_FALSE(SetProgramOverride("a\\b", ECompatibility::Auto));
    for (const ProgramProfile& p : ProgramProfiles()) {
        if (p.program == "cad.exe") EXPECT_EQ(p.compatibility, "classic");
        if (p.program == "paint.exe") EXPECT_EQ(p.compatibility, "");
    }
}

}  // namespace
