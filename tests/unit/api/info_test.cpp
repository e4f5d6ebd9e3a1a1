// WTInfoA against the tables, for both pad geometries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <optional>

#include "api/device_info.h"
#include "support/api_trace_record.h"
#include "support/installed_driver.h"
#include "unit/api/expected_info.h"
#include "wintab/wintab_api.h"

namespace {

// Runs WTInfoA against the expected tables for several protocol modes, then checks single
// behaviours by name. Buffers are filled with a known byte before a call, so both missing and
// surplus writes show. Two kinds of answer are told apart: the device block keeps the geometry it
// had at set-up, while the default context follows the current mode. The device block is global,
// so each test sets it up or clears it before relying on it.
constexpr std::uint8_t kSentinel = 0xA5;

// A driver of the mode, its device block made as a load makes it. The
// classic tables answer an explicit classic setting whatever is asked
// (under auto a one-field context query is a newer client's).
DriverState InMode(int mode) {
    DriverState s;
    s.nProtocolMode = mode;
    s.eCompatibility = ECompatibility::Classic;
    return s;
}

class InfoTest : public ::testing::TestWithParam<int> {
protected:
    CInstalledDriver m_driver{InMode(GetParam())};
};

TEST_P(InfoTest, EveryCategoryAndIndexMatchesTheTablesByteForByte) {
    std::vector<unsigned> indexes;
    for (unsigned i = 0; i <= expected::kMaxIndex; ++i) indexes.push_back(i);
    // Extreme indexes, one of them negative if read as signed, must be refused rather than used in
    // an offset calculation that could wrap.
    indexes.push_back(0x7FFFFFFFu);
    indexes.push_back(0xFFFFFFFFu);
    for (unsigned category : expected::kCategories) {
        for (unsigned index : indexes) {
            SCOPED_TRACE("category " + std::to_string(category) + " index " +
                         std::to_string(index));
            const expected::Answer want = expected::Info(GetParam(), category, index);
            // Larger than the 1000 bytes a null buffer reports, which leaves room to notice writes
            // past that size.
            std::vector<std::uint8_t> buf(1100, kSentinel);
            EXPECT_EQ(WTInfoA(category, index, buf.data()), want.returned);
            // Fatal on purpose: the iterators below would leave buf if an expected answer were too
            // long.
            ASSERT_LE(want.bytes.size(), 1000u);
            EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + want.bytes.size()),
                      want.bytes);
            // Nothing past the answer is touched.
            for (std::size_t i = want.bytes.size(); i < buf.size(); ++i)
                ASSERT_EQ(buf[i], kSentinel) << "byte " << i << " written";
            // Without a buffer the result is 1000 for unsupported pairs as well.
            EXPECT_EQ(WTInfoA(category, index, nullptr), 1000u);
        }
    }
}

// Mode 2 is the small pad; the rest, the out-of-range values included, must all give the large
// one.
INSTANTIATE_TEST_SUITE_P(Modes, InfoTest, ::testing::Values(0, 1, 2, 3, 4, -1, 0x7FFFFFFF));

class InfoFixture : public ::testing::Test {
protected:
    CInstalledDriver m_driver{InMode(0)};
};

TEST_F(InfoFixture, StringsAreWrittenWithTerminatorButCountedWithout) {
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(WTInfoA(WTI_INTERFACE, IFC_WINTABID, buf), 28u);
    EXPECT_STREQ(buf, "inkSlab signaturecapture 1.0");
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(WTInfoA(WTI_DEVICES, DVC_NAME, buf), 15u);
    EXPECT_STREQ(buf, "inkSlab Device ");
    std::memset(buf, 'x', sizeof buf);
    // An empty name still costs one byte, the terminator; the second byte keeps its fill.
    EXPECT_EQ(WTInfoA(WTI_CURSORS, CSR_NAME, buf), 0u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'x');
}

TEST_F(InfoFixture, DefaultContextIsRebuiltAndIgnoresIndex) {
    LOGCONTEXTA a, b;
    std::memset(&a, 0xFF, sizeof a);
    EXPECT_EQ(WTInfoA(WTI_DEFCONTEXT, 5, &a), 172u);
    EXPECT_STREQ(a.lcName, "TmpCtx");
    EXPECT_EQ(a.lcInExtX, 4075);
    EXPECT_EQ(a.lcOutExtX, 0);
    // Built from the driver's mode at each query: a driver of mode 2 gives
    // its small pad.
    CInstalledDriver small(InMode(2));
    EXPECT_EQ(WTInfoA(WTI_DEFSYSCTX, 0, &b), 172u);
    EXPECT_EQ(b.lcInExtX, 1200);
    EXPECT_EQ(b.lcPktRate, 100u);
}

TEST_F(InfoFixture, StatusStaysZeroWhileAContextIsOpen) {
    ASSERT_TRUE(m_driver.Open(ClassicPolicy(), LOGCONTEXTA{}));
    // A non-zero start value shows that the zero is really stored.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(WTInfoA(WTI_STATUS, STA_CONTEXTS, &value), 4u);
    EXPECT_EQ(value, 0u);
}

TEST_F(InfoFixture, TracesItsNameFirst) {
    CApiTraceRecord trace;
    char buf[8];
    WTInfoA(0, 0, nullptr);
    // Index 101 is refused and writes nothing, so eight bytes are enough here.
    WTInfoA(WTI_DEVICES, 101, buf);
    EXPECT_EQ(trace.Names(), (std::vector<std::string>{"WTInfo", "WTInfo"}));
}

// The device block is the driver's own, made from its mode as it is made:
// a driver given none answers an empty name, and each driver its own
// mode's pad.
TEST(DeviceInfoTest, TheBlockIsTheDriversOwn) {
    {
        CDriver bare(InMode(2));
        SetLoadedDriver(&bare);
        char name[40];
        EXPECT_EQ(WTInfoA(WTI_DEVICES, DVC_NAME, name), 0u);
        SetLoadedDriver(nullptr);
    }
    CInstalledDriver large(InMode(0));
    AXIS x{};
    {
        CInstalledDriver small(InMode(2));
        EXPECT_EQ(WTInfoA(WTI_DEVICES, DVC_X, &x), 16u);
        EXPECT_EQ(x.axMax, 1200);
        EXPECT_EQ(x.axResolution, 0x012C0011u);
    }
    SetLoadedDriver(&large.Driver());
    EXPECT_EQ(WTInfoA(WTI_DEVICES, DVC_X, &x), 16u);
    EXPECT_EQ(x.axMax, 4075);
}

}  // namespace
