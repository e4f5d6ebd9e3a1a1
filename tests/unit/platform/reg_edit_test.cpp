// What a write leaves of the file: the changed lines change, every other
// line stays as the user wrote it, and the file still means what it did.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/posix/reg_store.h"
#include "support/scratch_dir.h"
#include "support/store_fixture.h"

namespace {

using platform::CRegFileRegistry;

// Makes one change to a .reg file through the store and compares the whole file, byte for byte,
// with the text expected. The cases in the table all run through one test body: write the file,
// open the key, set or unset one value, compare, then query the value to see that the file also
// means what was asked. The UTF-16 test follows the same path with an encoded file. The key path
// here has no root, while the section line in the files does, and the two must go on naming the
// same key.
constexpr const char kKey[] = "Software\\Corvane\\inkSlab";
// A macro, because only literals join with the strings next to them in the table.
#define SETTINGS "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"

enum class Op { kSet, kUnset };

struct EditCase {
    const char* name;
    const char* before;
    Op op;
    const char* value;  // the value's name
    // Null for kUnset, where the text is not looked at.
    const char* text;   // kSet: its text
    const char* after;
};

// Names match without regard to case and later lines win, which decides the line a write touches.
// With x=1, x=-, x=2 the value is 2: unsetting it takes out only the last line, as the deletion
// already cancels the first. A new value goes straight after the key's last value line, before
// comments that follow it. In the file without a last line break, the missing break is supplied
// first and the added text ends in \r\n like the header line, although the section line ends in
// \n.
const EditCase kCases[] = {
    {"DeletionsAndBlankLinesStay",
     "REGEDIT4\n\n; paragraph one\n\n; paragraph "
     "two\n[-HKEY_CURRENT_USER\\Software\\Old]\n\n" SETTINGS "\"Stale\"=-\n\"PortNr\"=\"COM1\"\n\n",
     Op::kSet, "PortNr", "COM4",
     "REGEDIT4\n\n; paragraph one\n\n; paragraph "
     "two\n[-HKEY_CURRENT_USER\\Software\\Old]\n\n" SETTINGS
     "\"Stale\"=-\n\"PortNr\"=\"COM4\"\n\n"},
    {"ANewValueGoesAfterTheKeysLastValueNotBeforeItsComments",
     "REGEDIT4\n\n" SETTINGS "\"a\"=\"1\"\n; about the next key\n\n[HKEY_CURRENT_USER\\Other]\n",
     Op::kSet, "b", "2",
     "REGEDIT4\n\n" SETTINGS "\"a\"=\"1\"\n\"b\"=\"2\"\n; about the next key\n\n"
     "[HKEY_CURRENT_USER\\Other]\n"},
    {"AValueADeletionRemovedComesBackAfterTheDeletion",
     "REGEDIT4\n" SETTINGS "\"x\"=\"1\"\n\"x\"=-\n", Op::kSet, "x", "2",
     "REGEDIT4\n" SETTINGS "\"x\"=\"1\"\n\"x\"=-\n\"x\"=\"2\"\n"},
    {"AKeyDeletedLaterGetsANewSectionAtTheEnd",
     "REGEDIT4\n" SETTINGS "\"x\"=\"1\"\n[-HKEY_CURRENT_USER\\Software\\Corvane]\n", Op::kSet, "x",
     "2",
     "REGEDIT4\n" SETTINGS "\"x\"=\"1\"\n[-HKEY_CURRENT_USER\\Software\\Corvane]\n\n" SETTINGS
     "\"x\"=\"2\"\n\n"},
    {"OnlyTheLineThatHoldsIsReplacedAndOtherWrappingStays",
     "REGEDIT4\n" SETTINGS "\"x\"=\"old\"\n\"Blob\"=hex:01,\\\n      02\n\"X\"=\"1\"\n", Op::kSet,
     "x", "2", "REGEDIT4\n" SETTINGS "\"x\"=\"old\"\n\"Blob\"=hex:01,\\\n      02\n\"X\"=\"2\"\n"},
    {"UnsetRemovesEveryLineThatWouldHoldTheValue",
     "REGEDIT4\n" SETTINGS "\"x\"=\"1\"\n; keep me\n\"x\"=\"2\"\n" SETTINGS
     "\"x\"=hex:01,\\\n  02\n",
     Op::kUnset, "X", nullptr, "REGEDIT4\n" SETTINGS "; keep me\n" SETTINGS},
    {"UnsetKeepsALineADeletionAlreadyCancelled",
     "REGEDIT4\n" SETTINGS "\"x\"=\"1\"\n\"x\"=-\n\"x\"=\"2\"\n", Op::kUnset, "x", nullptr,
     "REGEDIT4\n" SETTINGS "\"x\"=\"1\"\n\"x\"=-\n"},
    {"AFileWithoutALastLineBreak", "REGEDIT4\r\n" SETTINGS "\"a\"=\"1\"", Op::kSet, "b", "2",
     "REGEDIT4\r\n" SETTINGS "\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n"},
    {"AKeyWithOnlyComments", "REGEDIT4\n\n" SETTINGS "; nothing yet\n\n", Op::kSet, "a", "1",
     "REGEDIT4\n\n" SETTINGS "; nothing yet\n\"a\"=\"1\"\n\n"},
};

class RegEditTest : public ::testing::TestWithParam<EditCase> {
protected:
    CScratchDir m_scratch{"edit"};
    // Built from m_scratch, so it has to be declared after it.
    std::filesystem::path m_file = m_scratch.Path() / "registry.reg";
};

TEST_P(RegEditTest, TheWriteChangesOnlyItsOwnLines) {
    const EditCase& c = GetParam();
    // The unnamed stream is closed at the end of this statement, so the store finds the complete
    // file.
    std::ofstream(m_file, std::ios::binary) << c.before;
    CRegFileRegistry store(m_file.string());
    platform::RegKey k = nullptr;
    ASSERT_EQ(store.CreateKey(kKey, &k), 0);  // writes nothing where the key exists
    if (c.op == Op::kSet) {
        const std::string text = c.text;
        // The size counts the terminating zero, as registry strings do: "COM4" goes in as 5 bytes.
        EXPECT_EQ(store.SetValue(k, c.value, platform::kRegSz,
                                 reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                 static_cast<std::uint32_t>(text.size() + 1)),
                  0)
            << store.LastError();
    } else {
        EXPECT_EQ(store.DeleteValue(k, c.value), 0) << store.LastError();
    }
    EXPECT_EQ(ReadFile(m_file), c.after);
    // And the file now means what the write asked for.
    std::uint32_t type = 0, size = 0;
    // A null data pointer asks for the type and size alone.
    const long found = store.QueryValue(k, c.value, &type, nullptr, &size);
    if (c.op == Op::kSet) {
        EXPECT_EQ(found, 0);
        EXPECT_EQ(size, std::string(c.text).size() + 1);
    } else {
        EXPECT_EQ(found, CRegFileRegistry::kFileNotFound);
    }
    store.CloseKey(k);
}

// The case names become test names, so each must be unique and made of characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Cases, RegEditTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegEdit, AUtf16FileStaysUtf16AndKeepsItsOtherBytes) {
    CScratchDir scratch("edit16");
    const auto file = scratch.Path() / "registry.reg";
    // Encodes as UTF-16 little-endian: the mark FF FE, then each character as its byte and a zero.
    // This holds for characters up to 0xFF, so \xF6 becomes F6 00.
    auto wide = [](const std::string& narrow) {
        std::string out = "\xFF\xFE";
        for (char c : narrow) out += {c, '\0'};
        return out;
    };
    // Ends just before the comment line, because that is where the new value has to appear.
    const std::string head =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\r\n"
        "\"PortNr\"=\"COM2\"\r\n";
    std::ofstream(file, std::ios::binary) << wide(head + "; K\xF6ln\r\n");
    CRegFileRegistry store(file.string());
    platform::RegKey k = nullptr;
    ASSERT_EQ(store.OpenKey(kKey, &k), 0);
    const std::uint8_t d[] = {'9', 0};
    ASSERT_EQ(store.SetValue(k, "Speed", platform::kRegSz, d, 2), 0) << store.LastError();
    // The added line must be in UTF-16 too and end in \r\n, and the comment's F6 00 must come
    // through unchanged.
    EXPECT_EQ(ReadFile(file), wide(head + "\"Speed\"=\"9\"\r\n; K\xF6ln\r\n"));
    store.CloseKey(k);
}

}  // namespace
