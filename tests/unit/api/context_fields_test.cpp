// The context categories one field at a time: the standard profile answers
// each CTX_ index with that field alone (A and W), an explicit classic
// setting the whole record for every index, and under auto a one-field
// query is a newer client's call that makes the process standard first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/device_info.h"
#include "support/installed_driver.h"
#include "wintab/wintab_api.h"

namespace {

constexpr BYTE kSentinel = 0xA5;
constexpr UINT kContextCategories[] = {WTI_DEFCONTEXT, WTI_DEFSYSCTX, WTI_DDCTXS, WTI_DSCTXS};

DriverState Settings(ECompatibility compatibility) {
    DriverState s;
    s.nProtocolMode = 1;
    s.eCompatibility = compatibility;
    return s;
}

// What one index answers: its offsets in LOGCONTEXTA and LOGCONTEXTW and
// its size in each (the name's W form is twice as large).
struct Field {
    UINT index;
    std::size_t offsetA, sizeA;
    std::size_t offsetW, sizeW;
};

// Every index, and some beyond the last, from the record layouts.
std::vector<Field> AllFields() {
    std::vector<Field> fields = {{0, 0, sizeof(LOGCONTEXTA), 0, sizeof(LOGCONTEXTW)},
                                 {CTX_NAME, 0, 40, 0, 80}};
    for (UINT i = CTX_OPTIONS; i <= CTX_SYSSENSY; ++i)
        fields.push_back({i, 40 + (i - CTX_OPTIONS) * 4, 4, 80 + (i - CTX_OPTIONS) * 4, 4});
    for (UINT beyond : {35u, 36u, 100u, 0xFFFFFFFFu}) fields.push_back({beyond, 0, 0, 0, 0});
    return fields;
}

// The answer with a sentinel-filled buffer: the size returned and the bytes
// up to where the sentinel resumes.
struct Reply {
    UINT size;
    std::vector<BYTE> bytes;
    bool untouchedAfter;
};

template <class Info>
Reply Ask(Info info, UINT category, UINT index, std::size_t expected) {
    std::vector<BYTE> buf(1100, kSentinel);
    Reply r{info(category, index, buf.data()), {}, true};
    r.bytes.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(expected));
    for (std::size_t i = expected; i < buf.size(); ++i) r.untouchedAfter &= buf[i] == kSentinel;
    return r;
}

TEST(ContextFields, TheStandardProfileAnswersEachFieldAlone) {
    CInstalledDriver driver{Settings(ECompatibility::Standard)};
    for (UINT category : kContextCategories) {
        LOGCONTEXTA a;
        LOGCONTEXTW w;
        ASSERT_EQ(WTInfoA(category, 0, &a), sizeof a);
        ASSERT_EQ(WTInfoW(category, 0, &w), sizeof w);
        const BYTE* wholeA = reinterpret_cast<const BYTE*>(&a);
        const BYTE* wholeW = reinterpret_cast<const BYTE*>(&w);
        for (const Field& f : AllFields()) {
            SCOPED_TRACE("category " + std::to_string(category) + " index " +
                         std::to_string(f.index));
            EXPECT_EQ(WTInfoA(category, f.index, nullptr), f.sizeA);
            EXPECT_EQ(WTInfoW(category, f.index, nullptr), f.sizeW);
            const Reply ra = Ask(WTInfoA, category, f.index, f.sizeA);
            EXPECT_EQ(ra.size, f.sizeA);
            EXPECT_EQ(ra.bytes,
                      std::vector<BYTE>(wholeA + f.offsetA, wholeA + f.offsetA + f.sizeA));
            EXPECT_TRUE(ra.untouchedAfter);
            const Reply rw = Ask(WTInfoW, category, f.index, f.sizeW);
            EXPECT_EQ(rw.size, f.sizeW);
            EXPECT_EQ(rw.bytes,
                      std::vector<BYTE>(wholeW + f.offsetW, wholeW + f.offsetW + f.sizeW));
            EXPECT_TRUE(rw.untouchedAfter);
        }
    }
    // As a client asks it: the input extent into a LONG, the name in both forms.
    LONG extent = 0;
    EXPECT_EQ(WTInfoA(WTI_DEFCONTEXT, CTX_INEXTX, &extent), sizeof extent);
    EXPECT_EQ(extent, 4075);
    char name[40];
    EXPECT_EQ(WTInfoA(WTI_DEFSYSCTX, CTX_NAME, name), sizeof name);
    EXPECT_STREQ(name, "TmpCtx");
    WCHAR wide[40];
    EXPECT_EQ(WTInfoW(WTI_DEFSYSCTX, CTX_NAME, wide), sizeof wide);
    EXPECT_EQ(std::u16string(wide), u"TmpCtx");
}

// Explicit classic: every index of the default contexts is the whole
// record, and the device contexts have no answer.
TEST(ContextFields, ExplicitClassicAnswersTheWholeRecordForEveryIndex) {
    CInstalledDriver driver{Settings(ECompatibility::Classic)};
    LOGCONTEXTA whole;
    ASSERT_EQ(WTInfoA(WTI_DEFCONTEXT, 0, &whole), sizeof whole);
    for (const Field& f : AllFields()) {
        SCOPED_TRACE(f.index);
        for (UINT category : {WTI_DEFCONTEXT, WTI_DEFSYSCTX}) {
            const Reply r = Ask(WTInfoA, category, f.index, sizeof whole);
            EXPECT_EQ(r.size, sizeof whole);
            EXPECT_EQ(std::memcmp(r.bytes.data(), &whole, sizeof whole), 0);
            EXPECT_TRUE(r.untouchedAfter);
            EXPECT_EQ(WTInfoW(category, f.index, nullptr), sizeof(LOGCONTEXTW));
        }
        for (UINT category : {WTI_DDCTXS, WTI_DSCTXS}) {
            const Reply r = Ask(WTInfoA, category, f.index, 0);
            EXPECT_EQ(r.size, 0u);
            EXPECT_TRUE(r.untouchedAfter);
        }
    }
    EXPECT_EQ(&driver.Driver().NewContextPolicy(), &ClassicPolicy());
}

// Under auto a one-field query (and only that) is a newer client's call: the
// process turns standard before the answer, so it gets the field.
TEST(ContextFields, UnderAutoAOneFieldQueryMakesTheProcessStandardFirst) {
    const struct {
        const char* name;
        UINT category;
        UINT index;
        UINT answer;  // through WTInfoA
        bool standardAfter;
    } cases[] = {
        {"the whole record", WTI_DEFCONTEXT, 0, sizeof(LOGCONTEXTA), false},
        {"an index beyond the last", WTI_DEFCONTEXT, 35, sizeof(LOGCONTEXTA), false},
        {"a device query", WTI_DEVICES, DVC_X, sizeof(AXIS), false},
        {"CTX_INEXTX", WTI_DEFCONTEXT, CTX_INEXTX, 4, true},
        {"CTX_NAME of the system context", WTI_DEFSYSCTX, CTX_NAME, 40, true},
        {"CTX_SYSSENSY of a device's context", WTI_DSCTXS, CTX_SYSSENSY, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstalledDriver driver{Settings(ECompatibility::Auto)};
        const Reply r = Ask(WTInfoA, c.category, c.index, c.answer);
        EXPECT_EQ(r.size, c.answer);
        EXPECT_TRUE(r.untouchedAfter);
        EXPECT_EQ(&driver.Driver().NewContextPolicy(),
                  c.standardAfter ? &StandardPolicy() : &ClassicPolicy());
    }
}

}  // namespace
