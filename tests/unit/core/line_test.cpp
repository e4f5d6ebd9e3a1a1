// CLine: constructors, assignment, both archive layouts byte for byte, and
// the trace line.
#include "core/line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/archive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every archived field distinct, with negative values and the widest width.
void FillSample(CLine& p) {
    // The bytes inside m_x, m_aux1 and m_x2 all differ, so a wrong byte order shows. The second
    // copies differ from the first on purpose, which lets a test tell a copied value from a
    // derived one.
    p.m_x = 0x01020304;
    p.m_y = -2;
    p.m_width = 65535;
    p.m_speed = 0x0A0B;
    p.m_aux1 = 0x11223344;
    p.m_aux2 = -1;
    p.m_x2 = 0x55667788;
    p.m_y2 = -300;
    p.m_width2 = 0x1234;
    // Not archived, so this value appears in neither byte list below.
    p.m_time = 0xDEADBEEF;
}

// Little-endian: 0x01020304 starts with 04, and -2 is FE FF FF FF. Two 4-byte and two 2-byte
// fields make 12 bytes.
const Bytes kOldLayout = {0x04, 0x03, 0x02, 0x01,  // m_x
                          0xFE, 0xFF, 0xFF, 0xFF,  // m_y
                          0xFF, 0xFF,              // m_width
                          0x0B, 0x0A};             // m_speed

// The same 12 bytes as the old layout, followed by 18 more for the aux fields and the second
// copies. -300 is 0xFFFFFED4, stored as D4 FE FF FF.
const Bytes kCurrentLayout = {0x04, 0x03, 0x02, 0x01,  // m_x
                              0xFE, 0xFF, 0xFF, 0xFF,  // m_y
                              0xFF, 0xFF,              // m_width
                              0x0B, 0x0A,              // m_speed
                              0x44, 0x33, 0x22, 0x11,  // m_aux1
                              0xFF, 0xFF, 0xFF, 0xFF,  // m_aux2
                              0x88, 0x77, 0x66, 0x55,  // m_x2
                              0xD4, 0xFE, 0xFF, 0xFF,  // m_y2
                              0x34, 0x12};             // m_width2

// The record WriteObject makes: new-class tag, schema, name, then the data.
Bytes WithClassInfo(std::uint8_t schema, const Bytes& data) {
    // Tag FFFF, the schema as a 16-bit word, the name length 5 as another, then the name without a
    // terminator. With the current layout's data a record is 11 + 30 = 41 bytes.
    Bytes b = {0xFF, 0xFF, schema, 0x00, 0x05, 0x00, 'C', 'L', 'i', 'n', 'e'};
    for (std::uint8_t byte : data) b.push_back(byte);
    return b;
}

// m_time is left out because no layout stores it; tests that care about it check it separately.
void ExpectArchivedFieldsEqual(const CLine& a, const CLine& b) {
    EXPECT_EQ(a.m_x, b.m_x);
    EXPECT_EQ(a.m_y, b.m_y);
    EXPECT_EQ(a.m_width, b.m_width);
    EXPECT_EQ(a.m_speed, b.m_speed);
    EXPECT_EQ(a.m_aux1, b.m_aux1);
    EXPECT_EQ(a.m_aux2, b.m_aux2);
    EXPECT_EQ(a.m_x2, b.m_x2);
    EXPECT_EQ(a.m_y2, b.m_y2);
    EXPECT_EQ(a.m_width2, b.m_width2);
}

// Returns a std::string so that the text outlives the local buffer.
std::string Trace(const CLine& p) {
    char text[128];
    p.FormatTrace(text, sizeof text);
    return text;
}

// Comparing with CLine(0, 0, 0) only shows that the two constructors agree. The second copies are
// checked against 0 directly, because the three-argument test does not cover them.
TEST(LineTest, DefaultConstructorZeroesEveryArchivedField) {
    CLine p;
    ExpectArchivedFieldsEqual(p, CLine(0, 0, 0));
    EXPECT_EQ(p.m_x2, 0);
    EXPECT_EQ(p.m_y2, 0);
    EXPECT_EQ(p.m_width2, 0);
}

TEST(LineTest, ThreeArgumentConstructorSetsPositionAndWidth) {
    CLine p(-2047, 2048, 65535);
    EXPECT_EQ(p.m_x, -2047);
    EXPECT_EQ(p.m_y, 2048);
    EXPECT_EQ(p.m_width, 65535);
    EXPECT_EQ(p.m_speed, 0);
    EXPECT_EQ(p.m_aux1, 0);
    EXPECT_EQ(p.m_aux2, 0);
}

// Assignment is not a plain member copy: dst.m_x2 becomes the source's m_x, 0x01020304, and not
// its m_x2, 0x55667788. An exact duplicate of such a point can't be made this way.
TEST(LineTest, AssignmentCopiesAndMakesSecondCopiesFromTheSource) {
    CLine src;
    FillSample(src);  // its m_x2, m_y2, m_width2 differ from m_x, m_y, m_width
    CLine dst(7, 8, 9);
    dst.m_time = 4242;
    CLine& result = (dst = src);
    EXPECT_EQ(&result, &dst);
    EXPECT_EQ(dst.m_x, src.m_x);
    EXPECT_EQ(dst.m_y, src.m_y);
    EXPECT_EQ(dst.m_width, src.m_width);
    EXPECT_EQ(dst.m_speed, src.m_speed);
    EXPECT_EQ(dst.m_aux1, src.m_aux1);
    EXPECT_EQ(dst.m_aux2, src.m_aux2);
    EXPECT_EQ(dst.m_x2, src.m_x);
    EXPECT_EQ(dst.m_y2, src.m_y);
    EXPECT_EQ(dst.m_width2, src.m_width);
    EXPECT_EQ(dst.m_time, 4242u);  // never copied
}

// An archive built without bytes stores, one built over bytes loads; Serialize serves both and
// takes the layout from the archive's schema.
TEST(LineTest, StoresTheOldLayoutInTwelveBytesWhenTheArchiveSaysSchemaOne) {
    CLine p;
    FillSample(p);
    CArchive ar;
    ar.SetObjectSchema(1);
    p.Serialize(ar);
    EXPECT_EQ(ar.Bytes(), kOldLayout);
}

TEST(LineTest, StoresTheCurrentLayoutInThirtyBytesOtherwise) {
    // Of the values tried here and above, only 1 selects the old layout. No schema, 0 and 3 all
    // give the current one.
    for (std::uint32_t schema : {CArchive::kNoObjectSchema, 2u, 0u, 3u}) {
        CLine p;
        FillSample(p);
        CArchive ar;
        ar.SetObjectSchema(schema);
        p.Serialize(ar);
        EXPECT_EQ(ar.Bytes(), kCurrentLayout) << "schema " << schema;
    }
}

// The old record has no second copies or aux fields, so the load sets them itself: m_x2 becomes 10
// from m_x, and both aux fields become 0. The time keeps the value it had before the load.
TEST(LineTest, OldLayoutLoadDerivesTheSecondCopiesAndClearsAux) {
    const Bytes rec = {10, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 5, 0, 7, 0};  // 10, -20, 5, 7
    CLine p;
    FillSample(p);  // stale values that the load must replace
    CArchive ar(rec.data(), rec.size());
    // Must come before Serialize, since these bare bytes carry no schema that would tell the
    // layouts apart.
    ar.SetObjectSchema(1);
    p.Serialize(ar);
    EXPECT_FALSE(ar.Failed());
    // Nothing left over means exactly the 12 bytes of the old layout were taken.
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(p.m_x, 10);
    EXPECT_EQ(p.m_y, -20);
    EXPECT_EQ(p.m_width, 5);
    EXPECT_EQ(p.m_speed, 7);
    EXPECT_EQ(p.m_x2, 10);
    EXPECT_EQ(p.m_y2, -20);
    EXPECT_EQ(p.m_width2, 5);
    EXPECT_EQ(p.m_aux1, 0);
    EXPECT_EQ(p.m_aux2, 0);
    EXPECT_EQ(p.m_time, 0xDEADBEEFu);
}

// In this layout the second copies come from the record itself, so m_x2 is 0x55667788 even though
// m_x is 0x01020304.
TEST(LineTest, CurrentLayoutLoadReproducesEveryArchivedFieldButNotTheTime) {
    CLine p;
    p.m_time = 77;
    CArchive ar(kCurrentLayout.data(), kCurrentLayout.size());
    p.Serialize(ar);  // called directly: no schema, the current layout
    EXPECT_FALSE(ar.Failed());
    EXPECT_EQ(ar.Remaining(), 0u);
    CLine sample;
    FillSample(sample);
    ExpectArchivedFieldsEqual(p, sample);
    EXPECT_EQ(p.m_time, 77u);
}

TEST(LineTest, RoundTripsThroughTheArchiveWithItsClassInformation) {
    CLine src;
    FillSample(src);
    CArchive out;
    // WriteObject puts the class information before the data; calling Serialize directly writes
    // the data alone.
    out.WriteObject(src);
    ASSERT_EQ(out.Bytes(), WithClassInfo(2, kCurrentLayout));

    CArchive in(out.Bytes().data(), out.Bytes().size());
    std::unique_ptr<CObject> obj(in.ReadObject());
    ASSERT_NE(obj, nullptr);
    // The class is checked before the static_cast below, which does no check of its own.
    ASSERT_EQ(obj->GetRuntimeClass(), &CLine::classCLine);
    const auto& loaded = static_cast<const CLine&>(*obj);
    ExpectArchivedFieldsEqual(loaded, src);
    EXPECT_EQ(loaded.m_time, 0u);  // a fresh point's, not the source's
}

// Nobody sets a schema here: the 1 in the record's header makes the load choose the old layout,
// although the class is registered with schema 2.
TEST(LineTest, ASchemaOneRecordWithClassInformationStillLoads) {
    const Bytes rec = WithClassInfo(1, kOldLayout);
    CArchive in(rec.data(), rec.size());
    std::unique_ptr<CObject> obj(in.ReadObject());
    ASSERT_NE(obj, nullptr);
    const auto& p = static_cast<const CLine&>(*obj);
    EXPECT_EQ(p.m_x, 0x01020304);
    EXPECT_EQ(p.m_y, -2);
    EXPECT_EQ(p.m_width, 65535);
    EXPECT_EQ(p.m_speed, 0x0A0B);
    EXPECT_EQ(p.m_x2, p.m_x);
    EXPECT_EQ(p.m_y2, p.m_y);
    EXPECT_EQ(p.m_width2, 65535);
    EXPECT_EQ(p.m_aux1, 0);
    EXPECT_EQ(p.m_aux2, 0);
    EXPECT_EQ(in.Remaining(), 0u);
}

// The lookup by name must give the very class object CLine declares, as the tests compare classes
// by address. The flag is ORed into the schema number, so the number alone is not what m_wSchema
// holds.
TEST(LineTest, IsRegisteredAsVersionableSchemaTwo) {
    const CRuntimeClass* cls = CRuntimeClass::FromName("CLine");
    ASSERT_EQ(cls, &CLine::classCLine);
    EXPECT_EQ(cls->m_wSchema, VERSIONABLE_SCHEMA | 2u);
    std::unique_ptr<CObject> made(cls->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), cls);
}

TEST(LineTest, TraceLineFormat) {
    struct Case {
        std::int32_t x, y;
        std::uint16_t width;
        std::uint32_t time;
        const char* text;
    };
    // Numbers are padded with zeros to five characters, and a minus sign counts as one of them:
    // -20 becomes -0020. Longer numbers are not cut, so 123456 keeps its six digits.
    const Case cases[] = {
        {10, -20, 5, 123, "\tX=00010\t|\tY=-0020 \t|\tWidth=00005\t|\tTime=00123\t|\n"},
        {0, 0, 65535, 0, "\tX=00000\t|\tY=00000 \t|\tWidth=65535\t|\tTime=00000\t|\n"},
        {-2047, 123456, 0, 987654, "\tX=-2047\t|\tY=123456 \t|\tWidth=00000\t|\tTime=987654\t|\n"},
        // The time is printed as a signed decimal too.
        {1, 2, 3, 0xFFFFFFFFu, "\tX=00001\t|\tY=00002 \t|\tWidth=00003\t|\tTime=-0001\t|\n"},
    };
    for (const Case& c : cases) {
        CLine p(c.x, c.y, c.width);
        p.m_time = c.time;
        EXPECT_EQ(Trace(p), c.text);
        p.TracePoint();  // formats and drops the same text
    }
}

// 65535 has all 16 bits set, so reading it back as a signed number would give -1.
TEST(LineTest, WidestWidthSurvivesBothLayouts) {
    for (std::uint32_t schema : {1u, 2u}) {
        CLine src(1, 2, 65535);
        // Set explicitly because the current layout stores this field by itself. Under schema 1 it
        // is not stored, and the loaded value is derived from m_width.
        src.m_width2 = 65535;
        CArchive out;
        out.SetObjectSchema(schema);
        src.Serialize(out);
        CLine back;
        CArchive in(out.Bytes().data(), out.Bytes().size());
        // Both archives need the same schema: the bytes don't record it, and a mismatch would read
        // one layout as the other.
        in.SetObjectSchema(schema);
        back.Serialize(in);
        EXPECT_EQ(back.m_width, 65535) << "schema " << schema;
        EXPECT_EQ(back.m_width2, 65535) << "schema " << schema;
    }
}

}  // namespace
