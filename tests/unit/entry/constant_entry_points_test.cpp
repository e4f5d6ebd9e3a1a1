// The entry points that only trace and answer a constant: the same answer
// whatever the arguments, no buffer written, one trace name per call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/api_trace_record.h"
#include "support/ext_set_entry.h"
#include "support/installed_driver.h"
#include "wintab/wintab_api.h"

namespace {

// Arguments the entry points must not look at: nulls, wild values, and real
// buffers whose contents must stay as they are.
struct Args {
    HCTX ctx;
    HWND wnd;
    UINT u;
    int n;
    void* buf;
    int* pn;
    UINT* pu;
    LOGCONTEXTA* lc;
};

// One row of the table. The result is held as long so that entry points with different return
// types can be compared in one loop.
struct Entry {
    const char* name;
    // Kept apart from name because one row differs: the WTExtSet row expects the trace to say
    // WTExtGet, while failures are still reported under WTExtSet.
    const char* traced;
    long result;
    std::function<long(const Args&)> call;
};

// The table is built on the first call and shared afterwards. Each lambda picks the arguments its
// entry point takes and casts the answer to long. Where a second unsigned argument is needed it is
// a.u + 5, which wraps for the largest value: 0xFFFFFFFF + 5 gives 4, so that row passes an upper
// value below the lower one.
const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"WTOverlap", "WTOverlap", 1, [](const Args& a) { return long(WTOverlap(a.ctx, a.n)); }},
        {"WTConfig", "WTConfig", 1, [](const Args& a) { return long(WTConfig(a.ctx, a.wnd)); }},
        {"WTGetA", "WTGetA", 1, [](const Args& a) { return long(WTGetA(a.ctx, a.lc)); }},
        {"WTSetA", "WTSetA", 1, [](const Args& a) { return long(WTSetA(a.ctx, a.lc)); }},
        // No extensions: both fail (and WTExtSet is WTExtGet's body).
        {"WTExtGet", "WTExtGet", 0,
         [](const Args& a) { return long(WTExtGet(a.ctx, a.u, a.buf)); }},
        {"WTExtSet", "WTExtGet", 0,
         [](const Args& a) { return long(kExtSetEntry(a.ctx, a.u, a.buf)); }},
        {"WTSave", "WTSave", 1, [](const Args& a) { return long(WTSave(a.ctx, a.buf)); }},
        {"WTPacketsPeek", "WTPacketsPeek", 0,
         [](const Args& a) { return long(WTPacketsPeek(a.ctx, a.n, a.buf)); }},
        {"WTDataGet", "WTDataGet", 0,
         [](const Args& a) { return long(WTDataGet(a.ctx, a.u, a.u + 5, a.n, a.buf, a.pn)); }},
        {"WTDataPeek", "WTDataPeek", 0,
         [](const Args& a) { return long(WTDataPeek(a.ctx, a.u, a.u + 5, a.n, a.buf, a.pn)); }},
        {"WTQueuePackets", "WTQueuePackets", 0,
         [](const Args& a) { return long(WTQueuePackets(a.ctx)); }},
        {"WTQueueSizeGet", "WTQueueSizeGet", 0,
         [](const Args& a) { return long(WTQueueSizeGet(a.ctx)); }},
        {"WTQueueSizeSet", "WTQueueSizeSet", 0,
         [](const Args& a) { return long(WTQueueSizeSet(a.ctx, a.n)); }},
        {"WTQueuePacketsEx", "WTQueuePacketsEx", 0,
         [](const Args& a) { return long(WTQueuePacketsEx(a.ctx, a.pu, a.pu + 1)); }},
    };
    return entries;
}

class ConstantEntryPointsTest : public ::testing::Test {
protected:
    // Cleared before each call in the table test, so that a name left by an earlier entry cannot
    // satisfy a later one.
    CApiTraceRecord m_trace;
};

TEST_F(ConstantEntryPointsTest, AnswerTheirConstantWhateverTheArguments) {
    unsigned char buf[512];
    // The integers get patterns that no expected answer uses, so even a write of 0 or 1 shows up
    // in the comparisons below.
    int n = 0x5A5A5A5A;
    UINT pu[2] = {0xA5A5A5A5u, 0xA5A5A5A5u};
    LOGCONTEXTA lc;
    // Filling by memset sets padding bytes too, which lets the later memcmp compare the whole
    // record and not just its named fields.
    std::memset(&lc, 0xC3, sizeof lc);
    unsigned char lcBefore[sizeof lc];
    std::memcpy(lcBefore, &lc, sizeof lc);

    // The first set is all null and zero, and the others mix live buffers with extreme numbers. In
    // the second set the context handle is the address of lc itself, so an entry point that wrote
    // through the handle would be caught by the comparison with lcBefore.
    const Args argSets[] = {
        {nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr},
        {reinterpret_cast<HCTX>(&lc), reinterpret_cast<HWND>(std::uintptr_t{0x1234}), 3, 1, buf, &n,
         pu, &lc},
        {reinterpret_cast<HCTX>(std::uintptr_t{0xFFFFFFF0u}),
         reinterpret_cast<HWND>(std::uintptr_t{0x10}), 0xFFFFFFFFu, -1, buf, &n, pu, &lc},
        {reinterpret_cast<HCTX>(std::uintptr_t{1}), nullptr, 100, 0x7FFFFFFF, buf, &n, pu, &lc},
    };
    for (const Entry& e : Entries()) {
        for (const Args& a : argSets) {
            // Only buf and the trace are renewed for each call. The values n, pu and lc are set
            // once, so after a stray write to them the later entries would fail too; the first
            // name reported is the one to look at.
            std::memset(buf, 0xEE, sizeof buf);
            m_trace.Clear();
            EXPECT_EQ(e.call(a), e.result) << e.name;
            // This must stop the test on failure, because the next line reads element 0, which
            // does not exist in an empty list.
            ASSERT_EQ(m_trace.Names().size(), 1u) << e.name;
            EXPECT_EQ(m_trace.Names()[0], e.traced) << e.name;
            for (unsigned char b : buf) ASSERT_EQ(b, 0xEE) << e.name << " wrote its buffer";
            EXPECT_EQ(n, 0x5A5A5A5A) << e.name;
            EXPECT_EQ(pu[0], 0xA5A5A5A5u) << e.name;
            EXPECT_EQ(pu[1], 0xA5A5A5A5u) << e.name;
            EXPECT_EQ(std::memcmp(&lc, lcBefore, sizeof lc), 0) << e.name;
        }
    }
}

// There are no extensions in either profile: a caller that took TRUE for
// filled data would read its own buffer as extension data.
TEST_F(ConstantEntryPointsTest, ExtGetAndExtSetFailInBothProfilesAndWriteNothing) {
    for (ECompatibility profile : {ECompatibility::Classic, ECompatibility::Standard}) {
        DriverState settings;
        settings.eCompatibility = profile;
        CInstalledDriver driver{settings};
        for (UINT tag : {0u, 1u, 4u, 0xFFFFFFFFu}) {
            unsigned char prop[64];
            std::memset(prop, 0xCD, sizeof prop);
            EXPECT_EQ(WTExtGet(reinterpret_cast<HCTX>(std::uintptr_t{0x40}), tag, prop), 0);
            EXPECT_EQ(kExtSetEntry(reinterpret_cast<HCTX>(std::uintptr_t{0x40}), tag, prop), 0);
            for (unsigned char b : prop) ASSERT_EQ(b, 0xCD) << "tag " << tag;
        }
    }
}

#if !defined(_WIN32)  // on Windows the .def makes the alias; the DLL smoke test checks it
TEST_F(ConstantEntryPointsTest, ExtSetIsExtGetsBody) {
    // Read back at run time: clang takes two declared functions for two
    // addresses and would fold the comparison to false.
    void* volatile set = reinterpret_cast<void*>(&WTExtSet);
    void* volatile get = reinterpret_cast<void*>(&WTExtGet);
    EXPECT_EQ(set, get);
}
#endif

}  // namespace
