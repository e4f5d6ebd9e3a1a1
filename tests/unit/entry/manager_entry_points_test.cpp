// The manager calls, in both profiles: the driver offers no manager, so
// WTMgrOpen gives no handle and every other call fails, with its own trace
// name, whatever it is given, writing no buffer and calling back nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/profile_policy.h"
#include "support/api_trace_record.h"
#include "support/installed_driver.h"
#include "wintab/wintab_api.h"

namespace {

// What the calls are given: nulls, wild handles, and live buffers that must
// keep their contents.
struct Args {
    HMGR mgr;
    HCTX ctx;
    HWND wnd;
    HWTHOOK hook;
    UINT u;
    int n;
    // Needs 64 bytes when live: WTMgrCsrButtonMap is handed this pointer and the one 32 bytes on,
    // as two separate 32-byte maps.
    BYTE* bytes;
    // Four values when live, used as two pairs: the pressure calls take the first pair here and
    // the second at words + 2.
    UINT* words;
    char* text;
    WCHAR* wide;
};

// Global because CountContext is a plain function pointer with no state of its own. The test must
// zero it before each call, or one callback would be blamed on every later entry.
int g_enumCalls = 0;
BOOL WINAPI CountContext(HCTX, LPARAM) {
    ++g_enumCalls;
    return 1;
}

// Brings BOOL, UINT and handle results to one type, so that a single table can hold every call and
// 0 means failure for all of them. A handle becomes 0 or 1 by its null test, not by its value,
// which may not fit a long.
template <class T>
long Long(T value) {
    // Has to be if constexpr: static_cast from a pointer to long does not compile, so that branch
    // must be discarded for handles.
    if constexpr (std::is_pointer_v<T>)
        return value == nullptr ? 0 : 1;
    else
        return static_cast<long>(value);
}

// The name must match the exported call's spelling exactly, as it is compared with both the trace
// and the driver's evidence.
struct Entry {
    const char* name;
    std::function<long(const Args&)> call;
};

// Built once, on first use, and shared by the tests that loop over it. A call added here is
// covered by both the failure test and the evidence test.
const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"WTMgrOpen", [](const Args& a) { return Long(WTMgrOpen(a.wnd, a.u)); }},
        {"WTMgrClose", [](const Args& a) { return Long(WTMgrClose(a.mgr)); }},
        {"WTMgrContextEnum",
         [](const Args& a) { return Long(WTMgrContextEnum(a.mgr, &CountContext, a.n)); }},
        {"WTMgrContextOwner", [](const Args& a) { return Long(WTMgrContextOwner(a.mgr, a.ctx)); }},
        {"WTMgrDefContext", [](const Args& a) { return Long(WTMgrDefContext(a.mgr, a.n)); }},
        {"WTMgrDefContextEx",
         [](const Args& a) { return Long(WTMgrDefContextEx(a.mgr, a.u, a.n)); }},
        {"WTMgrDeviceConfig",
         [](const Args& a) { return Long(WTMgrDeviceConfig(a.mgr, a.u, a.wnd)); }},
        {"WTMgrExt", [](const Args& a) { return Long(WTMgrExt(a.mgr, a.u, a.bytes)); }},
        {"WTMgrCsrEnable", [](const Args& a) { return Long(WTMgrCsrEnable(a.mgr, a.u, a.n)); }},
        {"WTMgrCsrButtonMap",
         [](const Args& a) { return Long(WTMgrCsrButtonMap(a.mgr, a.u, a.bytes, a.bytes + 32)); }},
        {"WTMgrCsrPressureBtnMarks",
         [](const Args& a) { return Long(WTMgrCsrPressureBtnMarks(a.mgr, a.u, a.u, a.u)); }},
        {"WTMgrCsrPressureResponse",
         [](const Args& a) {
             return Long(WTMgrCsrPressureResponse(a.mgr, a.u, a.words, a.words + 2));
         }},
        {"WTMgrCsrExt", [](const Args& a) { return Long(WTMgrCsrExt(a.mgr, a.u, a.u, a.bytes)); }},
        {"WTMgrCsrPressureBtnMarksEx",
         [](const Args& a) {
             return Long(WTMgrCsrPressureBtnMarksEx(a.mgr, a.u, a.words, a.words + 2));
         }},
        {"WTMgrConfigReplaceExA",
         [](const Args& a) { return Long(WTMgrConfigReplaceExA(a.mgr, a.n, a.text, a.text)); }},
        {"WTMgrConfigReplaceExW",
         [](const Args& a) { return Long(WTMgrConfigReplaceExW(a.mgr, a.n, a.wide, a.text)); }},
        {"WTMgrPacketHookExA",
         [](const Args& a) { return Long(WTMgrPacketHookExA(a.mgr, a.n, a.text, a.text)); }},
        {"WTMgrPacketHookExW",
         [](const Args& a) { return Long(WTMgrPacketHookExW(a.mgr, a.n, a.wide, a.text)); }},
        {"WTMgrPacketUnhook", [](const Args& a) { return Long(WTMgrPacketUnhook(a.hook)); }},
        {"WTMgrPacketHookNext",
         [](const Args& a) {
             // The one int serves as hook code and as LPARAM; the cast keeps its sign, so -1
             // arrives as -1 at either width.
             return Long(WTMgrPacketHookNext(a.hook, a.n, a.u, static_cast<LPARAM>(a.n)));
         }},
    };
    return entries;
}

// Makes a handle from a bare number. It points at no object, so it may be passed and compared but
// never dereferenced.
template <class T>
T* Wild(std::uintptr_t v) {
    return reinterpret_cast<T*>(v);
}

class ManagerEntryPointsTest : public ::testing::TestWithParam<ECompatibility> {
protected:
    // Static, so that it can run in m_driver's initializer and again for the extra drivers
    // EveryCallIsEvidenceUnderAuto builds.
    static DriverState Settings(ECompatibility profile) {
        DriverState s;
        s.eCompatibility = profile;
        return s;
    }
    // Declared before m_trace, so the driver is installed before recording starts and is removed
    // after it ends.
    CInstalledDriver m_driver{Settings(GetParam())};
    CApiTraceRecord m_trace;
};

TEST_P(ManagerEntryPointsTest, EveryCallFailsAndTouchesNothing) {
    BYTE bytes[64];
    UINT words[4];
    char text[32];
    WCHAR wide[32];
    // From all nulls, through small wild values, to the extremes: 0xFFFFFFFF with -1, then the
    // largest int. The last three sets point into the arrays above, so refilling those arrays
    // resets every set.
    const Args argSets[] = {
        {nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
        {Wild<HMGR__>(0x1234), Wild<HCTX__>(0x5678), Wild<HWND__>(0x10), Wild<HWTHOOK__>(0x20), 1,
         1, bytes, words, text, wide},
        {Wild<HMGR__>(0xFFFFFFF0u), Wild<HCTX__>(1), nullptr, Wild<HWTHOOK__>(0xFFFFFFFFu),
         0xFFFFFFFFu, -1, bytes, words, text, wide},
        {nullptr, nullptr, Wild<HWND__>(0x7FF0), nullptr, WT_DEFBASE, 0x7FFFFFFF, bytes, words,
         text, wide},
    };
    for (const Entry& e : Entries()) {
        for (const Args& a : argSets) {
            // Refilled for every call, so that a stray write is reported under the entry that made
            // it. Each fill repeats one byte: 0xA5 reads back as 0xA5A5A5A5 in a UINT, 0x5A as
            // 0x5A5A in a WCHAR.
            std::memset(bytes, 0xEE, sizeof bytes);
            std::memset(words, 0xA5, sizeof words);
            std::memset(text, 'x', sizeof text);
            std::memset(wide, 0x5A, sizeof wide);
            g_enumCalls = 0;
            m_trace.Clear();
            EXPECT_EQ(e.call(a), 0) << e.name;
            // Exactly one name: a call that went through another traced entry would record two. It
            // must be an ASSERT, since the next line reads element 0.
            ASSERT_EQ(m_trace.Names().size(), 1u) << e.name;
            EXPECT_EQ(m_trace.Names()[0], e.name);
            EXPECT_EQ(g_enumCalls, 0) << e.name << " called the enumeration back";
            for (BYTE b : bytes) ASSERT_EQ(b, 0xEE) << e.name << " wrote its buffer";
            for (UINT w : words) ASSERT_EQ(w, 0xA5A5A5A5u) << e.name << " wrote its values";
            for (char c : text) ASSERT_EQ(c, 'x') << e.name << " wrote its text";
            for (WCHAR c : wide) ASSERT_EQ(c, 0x5A5A) << e.name << " wrote its text";
        }
    }
}

TEST_P(ManagerEntryPointsTest, TheInterfaceSaysThereIsNoManager) {
    // Classic answers nothing for the index (its table stops before it);
    // standard answers the count, 0. Either way no manager is announced.
    UINT managers = 0xA5A5A5A5u;
    // The start value tells an untouched buffer from a written 0, which a zero-initialized
    // variable could not.
    const UINT size = WTInfoA(WTI_INTERFACE, IFC_NMANAGERS, &managers);
    if (GetParam() == ECompatibility::Standard) {
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(managers, 0u);
    } else {
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(managers, 0xA5A5A5A5u);
    }
    EXPECT_EQ(WTMgrOpen(nullptr, WT_DEFBASE), nullptr);
}

// The classic driver had no manager calls: each one is a Wintab 1.1
// client's, and turns auto standard, naming itself as the evidence; an
// explicit setting stays as it is.
TEST_P(ManagerEntryPointsTest, EveryCallIsEvidenceUnderAuto) {
    BYTE bytes[64] = {};
    UINT words[4] = {};
    char text[32] = {};
    WCHAR wide[32] = {};
    const Args none{nullptr, nullptr, nullptr, nullptr, 0, 0, bytes, words, text, wide};
    for (const Entry& e : Entries()) {
        SCOPED_TRACE(e.name);
        // A fresh driver for each entry: once a call has turned auto standard, the later entries
        // would find it switched already and prove nothing.
        CInstalledDriver driver{Settings(GetParam())};
        // Policies are told apart by address, so this holds only for the very object
        // StandardPolicy() returns.
        const bool before = &LoadedDriver()->NewContextPolicy() == &StandardPolicy();
        EXPECT_EQ(before, GetParam() == ECompatibility::Standard);
        e.call(none);
        // Expected in all three profiles, even where the policy does not change.
        EXPECT_STREQ(LoadedDriver()->Evidence(), e.name);
        // Classic stays false, standard stays true, and auto goes from false before the call to
        // true after it.
        EXPECT_EQ(&LoadedDriver()->NewContextPolicy() == &StandardPolicy(),
                  GetParam() != ECompatibility::Classic);
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ManagerEntryPointsTest,
                         ::testing::Values(ECompatibility::Classic, ECompatibility::Standard,
                                           ECompatibility::Auto),
                         [](const auto& info) {
                             // The returned text becomes part of the test's name, so it must be
                             // unique and free of spaces. Auto leaves the switch for the final
                             // return, which gives every path a value.
                             switch (info.param) {
                                 case ECompatibility::Classic: return std::string("Classic");
                                 case ECompatibility::Standard: return std::string("Standard");
                                 case ECompatibility::Auto: break;
                             }
                             return std::string("Auto");
                         });

}  // namespace
