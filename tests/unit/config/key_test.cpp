// CKey: every stored form, every odd value kind, a key that does not open.
#include <cstring>

#include "support/store_fixture.h"

namespace {

using KeyTest = StoreTest;

TEST_P(KeyTest, ConstructionCreatesTheSettingsKeyAndDestructionClosesEveryHandle) {
    {
        // The inner scope destroys the key before the handles are counted below.
        CKey key;
        EXPECT_TRUE(key.IsOpen());
        std::string s = "x";
        EXPECT_EQ(key.ReadString("PortNr", &s), 0);  // the new key is empty
        // A failed ReadString still replaces the old text with an empty one.
        EXPECT_EQ(s, "");
    }
    platform::RegKey k = nullptr;
    // Opened through the store itself, which shows that the settings key outlives the CKey that
    // created it. This handle must be closed before the count, or it would be counted too.
    EXPECT_EQ(m_store->OpenKey(kSettingsKeyPath, &k), 0);
    m_store->CloseKey(k);
    // Only the fake registry can count its open handles, so the other stores skip this check.
    if (GetParam() == Store::kFake) {
        EXPECT_EQ(m_fake.OpenHandles(), 0u);
    }
}

// Each case writes through one CKey method and checks the raw type and bytes with Stored. Reading
// back through CKey would let a mistake shared by write and read go unseen.
TEST_P(KeyTest, WritesStoreTheirFixedForms) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers; key and value
        // name come in as arguments.
        void (*write)(CKey&, const char*);
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };
    // All but the binary cases are stored as text with its terminator, which the expected strings
    // append explicitly: -42 becomes '-', '4', '2', 0. WriteIntQuad puts a blank after every
    // number, the last included; WriteDouble writes six decimals; WriteBool turns any nonzero
    // value, here 7, into "Yes".
    const std::vector<Case> cases = {
        {"quad", [](CKey& k, const char* n) { k.WriteIntQuad(n, 1, -2, 0, 2147483647); },
         platform::kRegSz, Bytes(std::string("1 -2 0 2147483647 ") + '\0')},
        {"double", [](CKey& k, const char* n) { k.WriteDouble(n, 1.5); }, platform::kRegSz,
         Bytes(std::string("1.500000") + '\0')},
        {"text", [](CKey& k, const char* n) { k.WriteText(n, "COM3"); }, platform::kRegSz,
         Bytes(std::string("COM3") + '\0')},
        {"emptytext", [](CKey& k, const char* n) { k.WriteText(n, ""); }, platform::kRegSz, {0}},
        {"string", [](CKey& k, const char* n) { k.WriteString(n, "a \"b\" \\c"); },
         platform::kRegSz, Bytes(std::string("a \"b\" \\c") + '\0')},
        {"int", [](CKey& k, const char* n) { k.WriteInt(n, -42); }, platform::kRegSz,
         Bytes(std::string("-42") + '\0')},
        {"long", [](CKey& k, const char* n) { k.WriteLong(n, -42); }, platform::kRegSz,
         Bytes(std::string("-42") + '\0')},
        {"min", [](CKey& k, const char* n) { k.WriteLong(n, INT32_MIN); }, platform::kRegSz,
         Bytes(std::string("-2147483648") + '\0')},
        {"yes", [](CKey& k, const char* n) { k.WriteBool(n, 7); }, platform::kRegSz,
         Bytes(std::string("Yes") + '\0')},
        {"no", [](CKey& k, const char* n) { k.WriteBool(n, 0); }, platform::kRegSz,
         Bytes(std::string("No") + '\0')},
        {"binary",
         [](CKey& k, const char* n) {
             // Zeros at the start and end show that the length argument decides how much is
             // stored, not the first zero.
             const BYTE b[] = {0, 1, 0xFF, 0};
             k.WriteBinary(n, b, 4);
         },
         platform::kRegBinary,
         {0, 1, 0xFF, 0}},
        {"emptybinary",
         [](CKey& k, const char* n) { k.WriteBinary(n, nullptr, 0); },
         platform::kRegBinary,
         {}},
    };
    CKey key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(key, c.name);
        auto v = Stored(c.name);
        // ASSERT, because the lines below dereference v.
        ASSERT_TRUE(v);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->data, c.data);
    }
}

TEST_P(KeyTest, WritesReportSuccessAsOne) {
    CKey key;
    EXPECT_EQ(key.WriteText("a", "b"), 1);
    EXPECT_EQ(key.WriteBool("b", 1), 1);
    EXPECT_EQ(key.WriteIntQuad("c", 1, 2, 3, 4), 1);
}

// Reads one stored value through four methods. A result of 1 means the value was there, not that
// it held a number: "COM3" reads as 0 and still succeeds.
TEST_P(KeyTest, TypedReadsOfEveryValueKind) {
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        const char* text;     // ReadString
        std::int32_t number;  // ReadLong and ReadInt
        // Kept apart from number because ReadDouble has no DWORD case: it parses the text form, so
        // DWORD 1 is 1 as an integer and 0 as a double.
        double real;
    };
    // Far longer than the other texts, to show that ReadString returns a long value uncut.
    const std::string longText(5000, '7');
    // DWORD bytes are stored lowest first. 115200 is 0x0001C200, so the first byte is 0 and the
    // text is empty although the number is whole. '9' is 57 as a number but 9 when its text is
    // parsed.
    const std::vector<Case> cases = {
        {"number text", platform::kRegSz, Bytes(std::string("15") + '\0'), "15", 15, 15},
        {"negative", platform::kRegSz, Bytes(std::string("  -8x") + '\0'), "  -8x", -8, -8},
        {"empty text", platform::kRegSz, {0}, "", 0, 0},
        {"no bytes at all", platform::kRegSz, {}, "", 0, 0},
        {"not a number", platform::kRegSz, Bytes(std::string("COM3") + '\0'), "COM3", 0, 0},
        {"text without terminator", platform::kRegSz, Bytes("42"), "42", 42, 42},
        // The integer reads take a DWORD as its number; the text reads still
        // see its four bytes up to the first zero: DWORD 1 is "\x01".
        {"dword 1", platform::kRegDword, {1, 0, 0, 0}, "\x01", 1, 0},
        {"dword '9'", platform::kRegDword, {'9', 0, 0, 0}, "9", 57, 9},
        {"dword -2", platform::kRegDword, {0xFE, 0xFF, 0xFF, 0xFF}, "\xFE\xFF\xFF\xFF", -2, 0},
        {"dword 115200", platform::kRegDword, {0x00, 0xC2, 0x01, 0x00}, "", 115200, 0},
        {"dword of the wrong size reads as text", platform::kRegDword, {'7', 0}, "7", 7, 7},
        {"binary up to its zero", platform::kRegBinary, {'1', '2', 0, '3'}, "12", 12, 12},
        {"overflow saturates", platform::kRegSz, Bytes(std::string("99999999999") + '\0'),
         "99999999999", 2147483647, 99999999999.0},
        {"double text", platform::kRegSz, Bytes(std::string("2.718282") + '\0'), "2.718282", 2,
         2.718282},
    };
    CKey key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seed("v", c.type, c.data);
        std::string s = "old";
        // No case expects -1, so an output left unwritten cannot pass.
        std::int32_t l = -1, i = -1;
        double d = -1;
        EXPECT_EQ(key.ReadString("v", &s), 1);
        EXPECT_EQ(s, c.text);
        EXPECT_EQ(key.ReadLong("v", &l), 1);
        EXPECT_EQ(l, c.number);
        EXPECT_EQ(key.ReadInt("v", &i), 1);
        EXPECT_EQ(i, c.number);
        EXPECT_EQ(key.ReadDouble("v", &d), 1);
        EXPECT_DOUBLE_EQ(d, c.real);
    }
    Seed("long", platform::kRegSz, Bytes(longText + '\0'));
    std::string s;
    EXPECT_EQ(key.ReadString("long", &s), 1);
    EXPECT_EQ(s, longText);
}

// A missing value returns 0, and callers may rely on a default they put into a number, flag, array
// or buffer pointer beforehand. ReadString is the exception.
TEST_P(KeyTest, MissingValueFailsAndLeavesOutputsAlone) {
    CKey key;
    std::string s = "old";
    std::int32_t l = 9;
    double d = 9;
    BOOL b = 9;
    std::int32_t q[4] = {9, 9, 9, 9};
    BYTE* buf = nullptr;
    DWORD n = 9;
    EXPECT_EQ(key.ReadString("none", &s), 0);
    EXPECT_EQ(s, "");  // ReadString empties its output first
    EXPECT_EQ(key.ReadLong("none", &l), 0);
    EXPECT_EQ(key.ReadInt("none", &l), 0);
    EXPECT_EQ(l, 9);
    EXPECT_EQ(key.ReadDouble("none", &d), 0);
    EXPECT_EQ(d, 9);
    EXPECT_EQ(key.ReadBool("none", &b), 0);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(key.ReadIntQuad("none", q), 0);
    EXPECT_EQ(q[3], 9);
    EXPECT_EQ(key.ReadBinary("none", &buf, &n), 0);
    // Nothing was allocated, so the caller has nothing to release.
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(n, 9u);
}

TEST_P(KeyTest, ValueNamesMatchWithoutRegardToCase) {
    SeedText("PortNr", "COM4");
    CKey key;
    std::string s;
    EXPECT_EQ(key.ReadString("PORTNR", &s), 1);
    EXPECT_EQ(s, "COM4");
    // Must replace the value seeded as PortNr, not add a second one beside it; the read below
    // under the first spelling shows that.
    key.WriteText("portnr", "COM5");
    EXPECT_EQ(key.ReadString("PortNr", &s), 1);
    EXPECT_EQ(s, "COM5");
}

// The words are those WriteBool stores. Other text makes the read fail although the value exists,
// unlike the number reads, which turn unreadable text into 0.
TEST_P(KeyTest, ReadBoolTakesOnlyTheExactWords) {
    struct Case {
        const char* text;
        BOOL result;
        BOOL value;
    };
    const Case cases[] = {{"Yes", 1, 1}, {"No", 1, 0}, {"yes", 0, 7},  {"NO", 0, 7},
                          {"1", 0, 7},   {"", 0, 7},   {"Yes ", 0, 7}, {"YES", 0, 7}};
    CKey key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SeedText("b", c.text);
        // 7 is neither answer, so a refused word is seen to leave the caller's value alone.
        BOOL v = 7;
        EXPECT_EQ(key.ReadBool("b", &v), c.result);
        EXPECT_EQ(v, c.value);
    }
}

TEST_P(KeyTest, ReadIntQuadFieldsEndAtBlanksAndAtTheTextsEnd) {
    struct Case {
        const char* text;
        std::int32_t v[4];
    };
    // Each single blank ends a field. "1  2 3 " splits into "1", "", "2", "3" and gives 1, 0, 2,
    // 3. Text that is no number counts as 0 but keeps its place, and fields after the fourth are
    // ignored.
    const Case cases[] = {
        {"1 -2 3 -4 ", {1, -2, 3, -4}},
        {"1  2 3 ", {1, 0, 2, 3}},  // two blanks: an empty field shifts the rest
        {"5 6", {5, 6, 0, 0}},      // ends early: the missing fields are 0
        {"", {0, 0, 0, 0}},
        {"7", {7, 0, 0, 0}},
        {"a b 9 x ", {0, 0, 9, 0}},
        {"1 2 3 4 5 6 ", {1, 2, 3, 4}},
    };
    CKey key;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SeedText("q", c.text);
        // Filled with -9 to show that all four numbers are written even when the text is short or
        // empty.
        std::int32_t v[4] = {-9, -9, -9, -9};
        EXPECT_EQ(key.ReadIntQuad("q", v), 1);
        EXPECT_EQ(std::vector<std::int32_t>(v, v + 4), std::vector<std::int32_t>(c.v, c.v + 4));
    }
    // The stored form comes back whole, negative numbers included.
    key.WriteIntQuad("round", -2147483647 - 1, -1, 0, 2147483647);
    std::int32_t v[4];
    EXPECT_EQ(key.ReadIntQuad("round", v), 1);
    // The smallest value is spelled as a difference because 2147483648 does not fit an int before
    // the minus is applied.
    EXPECT_EQ(std::vector<std::int32_t>(v, v + 4),
              (std::vector<std::int32_t>{-2147483647 - 1, -1, 0, 2147483647}));
}

TEST_P(KeyTest, DoubleRoundTripsToSixDecimals) {
    CKey key;
    key.WriteDouble("d", 3.14159265);
    double d = 0;
    EXPECT_EQ(key.ReadDouble("d", &d), 1);
    // Stored as "3.141593", so the digits past the sixth decimal are rounded away for good.
    EXPECT_DOUBLE_EQ(d, 3.141593);
    key.WriteDouble("big", 1e300);  // a long text, not a cut one
    EXPECT_EQ(key.ReadDouble("big", &d), 1);
    // Written out, 1e300 has 301 digits before the point, 308 characters with the point and six
    // decimals.
    EXPECT_DOUBLE_EQ(d, 1e300);
}

// ReadBinary allocates the buffer and the caller releases it with delete[], even when the value is
// empty. The pointer is set to null again before each further call, so a released address cannot
// pass for a new buffer.
TEST_P(KeyTest, ReadBinaryHandsTheCallerAnExactBuffer) {
    CKey key;
    Seed("z", platform::kRegBinary, {});
    BYTE* buf = nullptr;
    DWORD n = 9;
    // An empty value succeeds with a buffer and length 0; a missing one returns 0 and leaves the
    // pointer alone.
    EXPECT_EQ(key.ReadBinary("z", &buf, &n), 1);
    EXPECT_NE(buf, nullptr);  // still the caller's to release
    EXPECT_EQ(n, 0u);
    delete[] buf;

    Seed("k", platform::kRegBinary, {1, 2, 3, 4, 5});
    buf = nullptr;
    EXPECT_EQ(key.ReadBinary("k", &buf, &n), 1);
    // ASSERT, since the next line reads n bytes from the buffer.
    ASSERT_EQ(n, 5u);
    EXPECT_EQ(std::vector<BYTE>(buf, buf + n), (std::vector<BYTE>{1, 2, 3, 4, 5}));
    delete[] buf;

    SeedText("s", "ab");  // any type: the bytes as stored
    buf = nullptr;
    EXPECT_EQ(key.ReadBinary("s", &buf, &n), 1);
    // The stored terminator counts as data, so "ab" gives 3 bytes.
    EXPECT_EQ(std::vector<BYTE>(buf, buf + n), (std::vector<BYTE>{'a', 'b', 0}));
    delete[] buf;
}

TEST_P(KeyTest, DeleteValueRemovesIt) {
    CKey key;
    key.WriteText("gone", "x");
    // Deleting ignores case as well. A second delete finds nothing and returns 0.
    EXPECT_EQ(key.DeleteValue("GONE"), 1);
    EXPECT_FALSE(Stored("gone"));
    EXPECT_EQ(key.DeleteValue("gone"), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, KeyTest, INKSLAB_STORES, StoreName);

// A key that cannot be created or opened: every read and write fails.
TEST(KeyWithoutRegistry, EveryOperationFails) {
    CFakeRegistry fake;
    fake.FailWith(CFakeRegistry::Op::CreateKey, 5);
    // Creating and opening are both refused, so the constructor has no way left to get a key.
    fake.FailWith(CFakeRegistry::Op::OpenKey, 5);
    // Must come before the CKey, whose constructor already uses the installed registry.
    // Destruction runs in reverse, so the key goes while the fake is still installed.
    CRegistryInstall install(&fake);
    CKey key;
    EXPECT_FALSE(key.IsOpen());
    std::string s = "x";
    std::int32_t l = 3;
    BYTE* buf = nullptr;
    DWORD n = 0;
    EXPECT_EQ(key.ReadString("PortNr", &s), 0);
    EXPECT_EQ(s, "");
    EXPECT_EQ(key.ReadLong("SumLen", &l), 0);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(key.ReadBinary("PadSKey", &buf, &n), 0);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(key.WriteText("a", "b"), 0);
    EXPECT_EQ(key.WriteBinary("a", nullptr, 0), 0);
    // Without an open key the writes fail before they reach the store.
    EXPECT_EQ(fake.Calls(CFakeRegistry::Op::SetValue), 0);
    // Defaults still come from the table.
    EXPECT_EQ(key.ReadIntSetting("ePortSpeed"), 9600);
    // The setting reads return the value itself, so the caller gets the default with no sign of
    // the failure. The plain ReadString of the same name above gave an empty text.
    EXPECT_EQ(key.ReadStringSetting("PortNr"), "COM1");
}

TEST(KeyWithoutRegistry, RefusedWriteReturnsZero) {
    CFakeRegistry fake;
    CRegistryInstall install(&fake);
    CKey key;
    // Set only after the key has opened, so the failure comes from the store's refusal to write
    // and not from a closed key.
    fake.FailWith(CFakeRegistry::Op::SetValue, 5);
    EXPECT_EQ(key.WriteLong("x", 1), 0);
    EXPECT_EQ(key.WriteBool("x", 1), 0);
}

TEST(KeyClass, RuntimeClassRecord) {
    CFakeRegistry fake;
    CRegistryInstall install(&fake);
    CKey key;
    const CRuntimeClass* c = key.GetRuntimeClass();
    EXPECT_STREQ(c->m_lpszClassName, "CKey");
    // As in MFC's dynamic classes, schema 0xFFFF and no create function mean that the class can be
    // identified at run time but not created from its record.
    EXPECT_EQ(c->m_wSchema, 0xFFFFu);
    EXPECT_EQ(c->m_pfnCreateObject, nullptr);
    // Compares addresses: the base link must be CObject's own record, because run-time type checks
    // follow these pointers.
    EXPECT_EQ(c->m_pBaseClass, &CObject::classCObject);
}

}  // namespace
