// The byte archive: little-endian integers, the object schema, and records
// with class information, damaged ones included.
#include "framework/archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/line.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A serialisable class whose schema is not versionable: only its own schema
// loads.
class CFixedRecord : public CObject {
public:
    // The archive tests read the class through a base pointer, so this override is what ties an
    // object to the schema number and the factory in the static record below.
    const CRuntimeClass* GetRuntimeClass() const override { return &classCFixedRecord; }
    // One method serves both directions and asks the archive which one it is in. Both branches
    // must move the same four bytes, or a stored record could not be read back.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar.WriteU32(m_value);
        else
            m_value = ar.ReadU32();
    }
    static CObject* Create() { return new CFixedRecord; }
    static const CRuntimeClass classCFixedRecord;
    std::uint32_t m_value = 0;
};
// Schema 3 is picked so that there is a number on either side, 2 and 4, for the tests to offer.
// This definition stands before the AFX_CLASSINIT object because statics in one source file are
// initialised from top to bottom.
const CRuntimeClass CFixedRecord::classCFixedRecord = {"CFixedRecord", 3, &CFixedRecord::Create,
                                                       &CObject::classCObject};
const AFX_CLASSINIT s_initFixed(&CFixedRecord::classCFixedRecord);

// Builds a record by hand: two tag bytes FF FF, the schema and the name length as little-endian
// 16-bit values, the name without a terminator, then filler. Record(3, "CFixedRecord", 0) gives FF
// FF 03 00 0C 00 and twelve letters, 18 bytes in all.
Bytes Record(std::uint16_t schema, const char* name, std::size_t bodyBytes) {
    Bytes b = {0xFF, 0xFF, static_cast<std::uint8_t>(schema),
               static_cast<std::uint8_t>(schema >> 8)};
    const std::size_t len = std::char_traits<char>::length(name);
    b.push_back(static_cast<std::uint8_t>(len));
    b.push_back(static_cast<std::uint8_t>(len >> 8));
    b.insert(b.end(), name, name + len);
    b.insert(b.end(), bodyBytes, 0x5A);
    return b;
}

// The caller owns what ReadObject returns, so it goes straight into a unique_ptr; a refused record
// comes back as null.
std::unique_ptr<CObject> Load(const Bytes& b) {
    CArchive ar(b.data(), b.size());
    return std::unique_ptr<CObject>(ar.ReadObject());
}

TEST(ArchiveTest, WritesAndReadsLittleEndianIntegersBackToBack) {
    CArchive out;
    EXPECT_TRUE(out.IsStoring());
    EXPECT_FALSE(out.IsLoading());
    out.WriteU16(0xBEEF);
    out.WriteU32(0x01020304);
    out.WriteU16(0);
    out.WriteU32(0xFFFFFFFF);
    // The values lie without padding: the first 32-bit one starts at offset 2, and 2 + 4 + 2 + 4
    // gives these 12 bytes.
    const Bytes expected = {0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(out.Bytes(), expected);

    CArchive in(expected.data(), expected.size());
    EXPECT_TRUE(in.IsLoading());
    EXPECT_FALSE(in.IsStoring());
    EXPECT_EQ(in.ReadU16(), 0xBEEF);
    EXPECT_EQ(in.ReadU32(), 0x01020304u);
    EXPECT_EQ(in.ReadU16(), 0);
    EXPECT_EQ(in.ReadU32(), 0xFFFFFFFFu);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ArchiveTest, ReadingPastTheEndGivesZeroAndMarksTheArchiveFailed) {
    const Bytes three = {1, 2, 3};
    CArchive in(three.data(), three.size());
    EXPECT_EQ(in.ReadU32(), 0u);  // not half a value
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.ReadU16(), 0);  // stays failed, even with a byte left
    EXPECT_TRUE(in.Failed());

    // The length claims 100 bytes, but the null pointer has to win: the read must fail and not
    // touch memory.
    CArchive none(nullptr, 100);  // no data at all
    EXPECT_EQ(none.ReadU16(), 0);
    EXPECT_TRUE(none.Failed());
}

TEST(ArchiveTest, ObjectSchemaAnswersOnceThenNoSchema) {
    CArchive ar;
    // Asking for the schema also clears it, so code that needs the number twice has to keep it in
    // a local.
    EXPECT_EQ(ar.GetObjectSchema(), CArchive::kNoObjectSchema);
    ar.SetObjectSchema(1);
    EXPECT_EQ(ar.GetObjectSchema(), 1u);
    EXPECT_EQ(ar.GetObjectSchema(), CArchive::kNoObjectSchema);
}

TEST(ArchiveTest, NonVersionableClassLoadsOnlyItsOwnSchema) {
    Bytes ok = Record(3, "CFixedRecord", 0);
    // The body is the value with its low byte first: 78 56 34 12 reads as 0x12345678.
    ok.insert(ok.end(), {0x78, 0x56, 0x34, 0x12});
    std::unique_ptr<CObject> obj = Load(ok);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(static_cast<CFixedRecord&>(*obj).m_value, 0x12345678u);

    // Both records carry the full four body bytes, so only the schema can be the reason for the
    // null.
    EXPECT_EQ(Load(Record(2, "CFixedRecord", 4)), nullptr);
    EXPECT_EQ(Load(Record(4, "CFixedRecord", 4)), nullptr);
}

TEST(ArchiveTest, DamagedRecordsLoadAsNull) {
    // Thirty bytes is the full body of a schema 2 CLine, so a damaged record is not refused merely
    // for being short.
    Bytes wrongTag = Record(2, "CLine", 30);
    wrongTag[0] = 0x01;
    Bytes hugeName = Record(2, "CLine", 30);
    hugeName[4] = 0xFF;  // name length 0xFF05, far beyond the data
    hugeName[5] = 0xFF;
    const std::string longName(64, 'C');  // longer than any class name
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"wrong tag", wrongTag},
        {"name length past the end", hugeName},
        {"unknown class", Record(2, "CLinf", 30)},
        {"empty class name", Record(2, "", 30)},
        {"overlong class name", Record(2, longName.c_str(), 30)},
        {"class without a factory", Record(0xFFFF, "CObject", 30)},
        {"newer schema", Record(3, "CLine", 30)},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.bytes), nullptr) << c.what;
}

TEST(ArchiveTest, EveryTruncationOfAValidRecordLoadsAsNull) {
    for (std::uint32_t schema : {1u, 2u}) {
        // WriteObject stores the current schema; the old record is made by
        // hand from the class information and the old layout.
        CArchive body;
        // The schema set here selects the layout that Serialize writes, since no WriteObject call
        // sets it for this bare body.
        body.SetObjectSchema(schema);
        CLine(-5, 6, 7).Serialize(body);
        Bytes rec = Record(static_cast<std::uint16_t>(schema), "CLine", 0);
        rec.insert(rec.end(), body.Bytes().begin(), body.Bytes().end());
        // The 11 bytes are tag, schema and name length at two each plus the five letters of CLine,
        // so the records are 23 and 41 bytes long.
        ASSERT_EQ(rec.size(), 11u + (schema == 1 ? 12u : 30u));
        // The whole record has to load first; otherwise the nulls below would prove nothing about
        // the cuts.
        ASSERT_NE(Load(rec), nullptr);
        for (std::size_t n = 0; n < rec.size(); ++n)
            EXPECT_EQ(Load(Bytes(rec.begin(), rec.begin() + n)), nullptr)
                << "schema " << schema << ", " << n << " bytes";
    }
}

TEST(ArchiveTest, RecordsFollowOneAnother) {
    CArchive out;
    out.WriteObject(CLine(1, 2, 3));
    out.WriteObject(CLine(4, 5, 6));
    CArchive in(out.Bytes().data(), out.Bytes().size());
    std::unique_ptr<CObject> a(in.ReadObject());
    std::unique_ptr<CObject> b(in.ReadObject());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<CLine&>(*a).m_x, 1);
    EXPECT_EQ(static_cast<CLine&>(*b).m_x, 4);
    // Nothing is left over, so the two reads together took exactly the bytes that the two writes
    // made.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(in.ReadObject(), nullptr);  // nothing left
}

}  // namespace
