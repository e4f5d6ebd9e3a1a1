// The .reg document: both headers, every value form, malformed input.
#include <gtest/gtest.h>

#include "platform/posix/reg_file.h"

namespace {

using namespace platform::regfile;

// Turns .reg text into a document with Parse and back into text with Format, and checks the values
// as raw registry bytes. The tests write the text by hand, look values up by name and compare them
// with bytes made by the small helpers. A bad line does not end the reading: Parse collects
// complaints in doc.problems, so the tests look at both the problems and what was still read.
std::vector<std::uint8_t> B(std::initializer_list<int> v) {
    std::vector<std::uint8_t> out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}
// Adds the terminating zero that string data carries, so "COM3" is 5 bytes.
std::vector<std::uint8_t> Sz(const std::string& s) {
    std::vector<std::uint8_t> d(s.begin(), s.end());
    d.push_back(0);
    return d;
}

// Looks through all sections and gives the first match, whatever its key, or null. The pointer
// leads into doc and is good only while doc lives and its entries stay put.
const RegValue* Find(const RegDocument& doc, const std::string& name) {
    for (const auto& s : doc.sections)
        for (const auto& e : s.entries)
            if (!e.isComment && SameName(e.value.name, name)) return &e.value;
    return nullptr;
}

TEST(RegFile, ReadsEveryValueFormUnderBothHeaders) {
    for (const char* header : {"REGEDIT4", "Windows Registry Editor Version 5.00"}) {
        SCOPED_TRACE(header);
        const std::string text = std::string(header) +
                                 "\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\r\n"
                                 "\"PortNr\"=\"COM3\"\r\n"
                                 "\"Path\"=\"C:\\\\dir \\\"q\\\"\"\r\n"
                                 "\"PadSKey\"=hex:01,02,\\\r\n  03,04,FF\r\n"
                                 "\"n\"=dword:0000002a\r\n"
                                 "\"e\"=hex(2):41,00\r\n"
                                 "@=\"default\"\r\n"
                                 "\"empty\"=hex:\r\n";
        RegDocument doc = Parse(text);
        // gtest evaluates the streamed text only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(doc.problems.empty()) << doc.problems.front();
        EXPECT_EQ(doc.header, header);
        ASSERT_EQ(doc.sections.size(), 1u);
        EXPECT_EQ(doc.sections[0].key, "HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab");
        struct Expect {
            const char* name;
            std::uint32_t type;
            std::vector<std::uint8_t> data;
        };
        // The names are looked up in another case where that matters: "portnr" finds "PortNr". A
        // dword is stored low byte first, so 0000002a becomes 42, 0, 0, 0. The value written as @
        // has an empty name, and "hex:" with nothing after it is a value with no data, not a
        // missing one.
        const Expect expect[] = {
            {"portnr", 1, Sz("COM3")},
            {"Path", 1, Sz("C:\\dir \"q\"")},
            {"PadSKey", 3, B({1, 2, 3, 4, 255})},
            {"n", 4, B({42, 0, 0, 0})},
            {"e", 2, B({'A', 0})},
            {"", 1, Sz("default")},
            {"empty", 3, {}},
        };
        for (const Expect& e : expect) {
            const RegValue* v = Find(doc, e.name);
            ASSERT_TRUE(v) << e.name;
            EXPECT_EQ(v->type, e.type) << e.name;
            EXPECT_EQ(v->data, e.data) << e.name;
        }
    }
}

TEST(RegFile, MalformedLinesAreReportedAndTheRestIsRead) {
    // The dword has nine digits where eight are the most that fit, and \n is no escape in this
    // format, where only the quote and the backslash are escaped.
    const std::string text =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n"
        "\"good\"=\"1\"\n"
        "\"unterminated=\"x\"\n"
        "\"badhex\"=hex:zz\n"
        "\"baddword\"=dword:123456789\n"
        "\"badescape\"=\"a\\nb\"\n"
        "garbage\n"
        "[HKEY_CURRENT_USER\\B\n"
        "\"lost\"=\"in a broken key\"\n"
        "[HKEY_CURRENT_USER\\C]\n"
        "\"also\"=\"2\"\n"
        "\"cut\"=hex:01,\\\n";
    RegDocument doc = Parse(text);
    EXPECT_EQ(doc.problems.size(), 7u);
    ASSERT_TRUE(Find(doc, "good"));
    ASSERT_TRUE(Find(doc, "also"));
    EXPECT_EQ(Find(doc, "also")->data, Sz("2"));
    EXPECT_TRUE(Find(doc, "cut"));  // a continuation at the very end: what was there
    // A value below a broken key line must not slip into the key before it; reading takes up again
    // at the next good key line.
    EXPECT_FALSE(Find(doc, "lost"));
    // Data that does not read drops the whole value instead of leaving an empty one.
    EXPECT_FALSE(Find(doc, "badhex"));
}

TEST(RegFile, WithoutAHeaderNothingIsRead) {
    RegDocument doc = Parse("[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n");
    // The lines themselves are well formed; the lack of a header alone keeps them out.
    EXPECT_FALSE(doc.problems.empty());
    EXPECT_TRUE(doc.sections.empty());
    EXPECT_TRUE(Parse("").problems.empty());  // an empty file is an empty registry
    EXPECT_TRUE(Parse(" \n\r\n").problems.empty());
    EXPECT_FALSE(Parse("\x01\x02\xFF").problems.empty());
}

TEST(RegFile, LaterLinesAndDeletionsWin) {
    // The second section names the first key in another case, so both count as one: x ends as 2
    // and y is deleted. Sub is a key of its own and keeps z. The last line deletes Gone together
    // with its value g.
    RegDocument doc = Parse(
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=\"1\"\n[HKEY_CURRENT_USER\\A\\Sub]\n"
        "\"z\"=\"1\"\n[hkey_current_user\\a]\n\"X\"=\"2\"\n\"y\"=-\n"
        "[HKEY_CURRENT_USER\\Gone]\n\"g\"=\"1\"\n[-HKEY_CURRENT_USER\\Gone]\n");
    EXPECT_TRUE(doc.problems.empty());
    ASSERT_TRUE(Find(doc, "x"));
    EXPECT_EQ(Find(doc, "x")->data, Sz("2"));
    EXPECT_FALSE(Find(doc, "y"));
    EXPECT_FALSE(Find(doc, "g"));
    EXPECT_TRUE(Find(doc, "z"));
}

TEST(RegFile, Utf16FilesFromRegeditRead) {
    const std::string narrow =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"P\"=\"COM2\"\r\n";
    std::string wide = "\xFF\xFE";
    for (char c : narrow) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    RegDocument doc = Parse(wide);
    EXPECT_TRUE(doc.problems.empty());
    EXPECT_EQ(doc.encoding, Encoding::kUtf16Le);
    ASSERT_TRUE(Find(doc, "P"));
    EXPECT_EQ(Find(doc, "P")->data, Sz("COM2"));
    // The length 4 is given because the literal holds a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(Format(doc).substr(0, 4), std::string("\xFF\xFEW\0", 4));  // written back alike

    std::string beyondLatin1 = wide;
    // Counting back two bytes a character, \n, \r and the quote take the last six, so these two
    // are the low and high byte of the 2 in COM2.
    beyondLatin1[beyondLatin1.size() - 8] = '\x01';  // a character above 0xFF
    beyondLatin1[beyondLatin1.size() - 7] = '\x01';
    EXPECT_FALSE(Parse(beyondLatin1).problems.empty());
}

TEST(RegFile, FormatReadsBackToTheSameDocument) {
    RegDocument doc;
    doc.crlf = false;
    doc.leadingComments = {"; settings"};
    RegSection s{"HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab", {}};
    // Each value puts a different demand on the writer: characters that need escaping, strings
    // that quotes cannot hold, a dword without its four bytes, data long enough to wrap, and no
    // data at all.
    const std::vector<RegValue> values = {
        {"PortNr", 1, Sz("COM3")},
        {"quote\"back\\slash", 1, Sz("a\"b\\c")},
        {"", 1, Sz("")},
        {"nozero", 1, B({'a', 'b'})},  // no "..." form: hex(1)
        {"newline", 1, Sz("a\nb")},    // likewise
        {"inner zero", 1, B({'a', 0, 'b', 0})},
        {"d", 4, B({1, 2, 3, 4})},
        {"short dword", 4, B({1, 2})},
        {"long", 3, std::vector<std::uint8_t>(200, 0xAB)},
        {"none", 0, {}},
        {"latin1", 1, Sz("H\xF6he")},
    };
    for (const auto& v : values) s.entries.push_back({false, {}, v, {}, {}});
    s.entries.push_back({true, "; a comment", {}, {}, {}});
    doc.sections.push_back(s);
    const std::string text = Format(doc);
    RegDocument back = Parse(text);
    EXPECT_TRUE(back.problems.empty()) << back.problems.front() << "\n" << text;
    EXPECT_EQ(back.sections, doc.sections);
    EXPECT_EQ(back.leadingComments, doc.leadingComments);
    // Writing the parsed document again must give the same text, so repeated saves do not make the
    // file drift.
    EXPECT_EQ(Format(back), text);
    // Goes from line break to line break; n - p is the line's length without its break. Unwrapped,
    // the 200 bytes alone would take 599 characters.
    for (std::size_t p = 0, n; (n = text.find('\n', p)) != std::string::npos; p = n + 1)
        EXPECT_LT(n - p, 80u) << "lines stay short";
}

}  // namespace
