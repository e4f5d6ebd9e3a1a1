/*
 * Turns the bytes of a .reg file into a RegDocument, and a document or its edited lines back into
 * bytes. Parse has Decode reduce the text to one byte per character, cuts it into lines that keep
 * their breaks, and passes them to CParser, which joins continuation lines and reads each result
 * with ParseValue. Lines that do not read go to doc.problems, and reading goes on unless the
 * header is wrong. In the other direction Format builds text from the sections through
 * FormatValue, and Encode restores the byte-order mark and character width.
 */
#include "platform/posix/reg_file.h"

#include <cstdio>
#include <map>
#include <unordered_map>

#include "platform/platform.h"

namespace platform::regfile {
namespace {

// ASCII only and independent of the locale: bytes from 0x80 up pass unchanged, so accented letters
// match only in the same case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Also drops '\r', so a CRLF line loses the rest of its break here once Bare has taken the '\n'.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

// Gives -1 for anything but a hex digit, so callers test the sign before they use the value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes the file to one byte per character. UTF-16 characters beyond
// Latin-1 have no byte: they are reported and the document is not clean.
// Encodings the store cannot read at all give no text and one problem.
std::string Decode(std::string_view bytes, RegDocument& doc) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto unsupported = [&](const char* what) {
        doc.problems.push_back(std::string("unsupported encoding: ") + what);
        return std::string();
    };
    // Must come before the UTF-16 test: the little-endian UTF-32 mark FF FE 00 00 begins with the
    // UTF-16 mark FF FE.
    if (bytes.size() >= 4 && ((at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) ||
                              (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF)))
        return unsupported("UTF-32");
    if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF)
        return unsupported("UTF-16 big-endian");
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        doc.encoding = Encoding::kUtf16Le;
        std::string out;
        out.reserve(bytes.size() / 2);
        std::size_t line = 1;
        bool reported = false;
        // Starts after the two-byte mark and takes whole pairs only; an odd last byte is left out
        // and reported after the loop.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // Low byte first: 41 00 gives 0x41, while AC 20 gives 0x20AC, which is above 0xFF and
            // becomes '?'.
            unsigned u = at(i) | (static_cast<unsigned>(at(i + 1)) << 8);
            if (u > 0xFF) {
                // Only the first such character is reported, as one problem is enough to mark the
                // document. The '?' keeps the line readable, so the parser can still find the keys
                // and values around it.
                if (!reported)
                    doc.problems.push_back("line " + std::to_string(line) +
                                           ": a character beyond Latin-1, which this store "
                                           "keeps as one byte");
                reported = true;
                u = '?';
            }
            if (u == '\n') ++line;
            out.push_back(static_cast<char>(u));
        }
        if (bytes.size() % 2) doc.problems.push_back("the UTF-16 text ends in half a character");
        return out;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding = Encoding::kUtf8Bom;
        return std::string(bytes.substr(3));
    }
    // A registry header starts with two ASCII letters, so a zero in either of the first two bytes
    // means wider characters.
    if (bytes.size() >= 2 && (at(0) == 0 || at(1) == 0))
        return unsupported("UTF-16 or UTF-32 without a byte-order mark");
    // Without a mark the bytes pass unchanged and the encoding stays kBytes, so Encode gives them
    // back as they were.
    return std::string(bytes);
}

// A quoted text with \\ and \" escapes, from s[0] == '"'. Returns the
// position after the closing quote, or npos.
std::size_t ParseQuoted(std::string_view s, std::string* out) {
    out->clear();
    // For "a\"b"=x the loop stores a"b and returns 6, the position of the '='.
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return i + 1;
        if (c == '\\') {
            // A backslash at the end, or before any other character, fails the whole text instead
            // of being kept as it stands.
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                return std::string_view::npos;
            c = s[++i];
        }
        out->push_back(c);
    }
    return std::string_view::npos;
}

// Takes one or two digits per byte, so "1,ff, 0a," gives 01 ff 0a. An empty list is valid and
// means no data. On failure out may hold the bytes read so far, so callers must not use it then.
bool ParseHexList(std::string_view s, std::vector<std::uint8_t>* out) {
    out->clear();
    s = TrimLeft(TrimRight(s));
    if (s.empty()) return true;
    std::size_t i = 0;
    while (true) {
        s = TrimLeft(s.substr(i));
        int v = 0;
        std::size_t n = 0;
        while (n < s.size() && n < 2 && HexDigit(s[n]) >= 0) v = v * 16 + HexDigit(s[n++]);
        // No digit where a byte is due, as between two commas, is an error. A third digit in a row
        // fails below, where a comma is expected.
        if (n == 0) return false;
        out->push_back(static_cast<std::uint8_t>(v));
        s = TrimLeft(s.substr(n));
        if (s.empty()) return true;
        if (s[0] != ',') return false;
        // The next round starts past the comma, which is still at s[0].
        i = 1;
        if (TrimLeft(s.substr(1)).empty()) return true;  // a trailing comma
    }
}

bool ParseHexNumber(std::string_view s, std::uint32_t* out) {
    // Eight digits fill exactly 32 bits, so v cannot overflow below. Leading zeros count towards
    // the limit.
    if (s.empty() || s.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    *out = v;
    return true;
}

// `"name"=data` or `@=data`. deleted: the data was '-'. Returns why the
// line does not read, or nullptr.
const char* ParseValue(std::string_view line, RegValue* v, bool* deleted) {
    *deleted = false;
    std::size_t pos;
    // Needs a line that is not empty; Run passes only lines that start with '"' or '@'.
    if (line[0] == '@') {
        v->name.clear();
        pos = 1;
    } else {
        pos = ParseQuoted(line, &v->name);
        if (pos == std::string_view::npos) return "the value's name has no closing quote";
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest[0] != '=') return "no '=' after the value's name";
    rest = TrimRight(TrimLeft(rest.substr(1)));
    // Only a bare - deletes; "-" in quotes is a text of one character.
    if (rest == "-") {
        *deleted = true;
        return nullptr;
    }
    if (!rest.empty() && rest[0] == '"') {
        std::string text;
        std::size_t end = ParseQuoted(rest, &text);
        if (end == std::string_view::npos)
            return "a text without its closing quote, or an escape other than \\\\ and \\\"";
        if (end != rest.size()) return "more after the text's closing quote";
        v->type = kRegSz;
        // The data holds the terminating zero, as the registry stores it: "ab" becomes 61 62 00.
        // FormatValue takes it off again.
        v->data.assign(text.begin(), text.end());
        v->data.push_back(0);
        return nullptr;
    }
    // The prefix p must be given in lower case, as only the file's side is lowered; DWORD: and
    // Hex: are therefore accepted.
    auto startsWith = [&](std::string_view p) {
        if (rest.size() < p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (Lower(rest[i]) != p[i]) return false;
        return true;
    };
    constexpr const char* kBadHex =
        "hex bytes that do not read (pairs of hex digits, commas between)";
    if (startsWith("dword:")) {
        std::uint32_t d;
        if (!ParseHexNumber(rest.substr(6), &d)) return "a dword that is not 1 to 8 hex digits";
        v->type = kRegDword;
        // Stored low byte first whatever the machine's byte order: dword:00000102 becomes 02 01 00
        // 00.
        v->data = {std::uint8_t(d), std::uint8_t(d >> 8), std::uint8_t(d >> 16),
                   std::uint8_t(d >> 24)};
        return nullptr;
    }
    if (startsWith("hex:")) {
        v->type = kRegBinary;
        return ParseHexList(rest.substr(4), &v->data) ? nullptr : kBadHex;
    }
    if (startsWith("hex(")) {
        std::size_t close = rest.find(')');
        // N is itself hexadecimal: in hex(2): the ')' is at 5, so one digit is read from position
        // 4. An empty N fails in ParseHexNumber.
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':' ||
            !ParseHexNumber(rest.substr(4, close - 4), &v->type))
            return "a value type that is not hex(N):";
        return ParseHexList(rest.substr(close + 2), &v->data) ? nullptr : kBadHex;
    }
    return "data that is none of \"text\", dword:, hex: or hex(N):";
}

// Folds case just as SameName does, so the parser's indexes and later lookups agree on which names
// are equal.
std::string LowerName(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

// The inverse of ParseQuoted: a\b is written as a\\b and reads back the same.
std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// A text that "..." reproduces exactly: one terminating zero, no other zero,
// nothing that would end the line.
bool IsPlainText(const RegValue& v) {
    // Text data that is empty or lacks its final zero would gain one if written in quotes, so it
    // goes out as hex bytes.
    if (v.data.empty() || v.data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i)
        if (v.data[i] == 0 || v.data[i] == '\n' || v.data[i] == '\r') return false;
    return true;
}

// Builds the document in one pass. Values and sections that a later line
// overrides or deletes are marked and dropped at the end, and found through
// indexes by their lower-case names, so no line rescans what came before.
class CParser {
public:
    explicit CParser(RegDocument& doc) : m_doc(doc) {}

    void Run() {
        const std::vector<std::string>& lines = m_doc.lines;
        bool haveHeader = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string_view content = TrimLeft(TrimRight(Bare(lines[i])));
            if (content.empty()) continue;
            if (!haveHeader) {
                // The header must match exactly, case included, and be the first line that is not
                // blank; even a comment before it is refused.
                if (content != kHeader4 && content != kHeader5) {
                    Problem(i,
                            "not a registry file: it does not begin with REGEDIT4 or "
                            "Windows Registry Editor Version 5.00");
                    return;  // nothing after a bad header can be trusted
                }
                m_doc.header = std::string(content);
                haveHeader = true;
                continue;
            }
            if (content[0] == '[') {
                KeyLine(i, content);
                continue;
            }
            // Blank lines never get here, so those that end a section stay outside contentEnd.
            // Comments and unreadable lines do count.
            if (m_current != kNone) m_doc.sections[m_current].contentEnd = i + 1;
            // With no open section, which is the case before the first key and also after a [-key]
            // line, a comment goes to the document's leading comments.
            if (content[0] == ';') {
                if (m_current != kNone)
                    Append(m_current, RegEntry{true, std::string(content), {}, {i, 1}, {}});
                else
                    m_doc.leadingComments.emplace_back(content);
                continue;
            }
            if (content[0] != '"' && content[0] != '@') {
                Problem(i, "not a value, key or comment");
                continue;
            }
            // Continuation lines: a trailing '\' joins the next line.
            std::string joined(content);
            // The joining below moves i on, so the first line is kept for the problem's number and
            // for the value's source span.
            const std::size_t first = i;
            while (!joined.empty() && joined.back() == '\\') {
                joined.pop_back();
                if (i + 1 == lines.size()) break;  // the file ends: what was there
                joined += TrimLeft(TrimRight(Bare(lines[++i])));
            }
            // Tested after the joining, so a wrapped value outside a key is one problem and its
            // continuation lines are not reported as well.
            if (m_current == kNone) {
                Problem(first, "a value outside a key");
                continue;
            }
            // Set before the value is read, so deletions and values that fail to parse also move
            // both ends.
            m_doc.sections[m_current].valuesEnd = m_doc.sections[m_current].contentEnd = i + 1;
            ValueLine(first, i + 1 - first, joined);
        }
        Compact();
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Indexes, not pointers, because both vectors can move their elements as they grow. They hold
    // until Compact shifts the entries.
    struct Where {
        std::size_t section;
        std::size_t entry;
    };

    static std::string_view Bare(const std::string& line) {
        std::string_view s(line);
        if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
        return s;
    }

    void Problem(std::size_t line, const char* why) {
        m_doc.problems.push_back("line " + std::to_string(line + 1) + ": " + why);
    }

    void KeyLine(std::size_t i, std::string_view content) {
        // Closed first, so that after a deletion or a broken key line the values that follow are
        // reported rather than added to the previous key.
        m_current = kNone;
        // The size test refuses [], so name has at least one character when name[0] is read.
        if (content.back() != ']' || content.size() < 3) {
            Problem(i, "a key line without its closing ]");
            return;
        }
        std::string_view name = content.substr(1, content.size() - 2);
        if (name[0] == '-') {
            DeleteKey(LowerName(name.substr(1)));
            return;
        }
        RegSection s;
        s.key = std::string(name);
        s.headerLine = i;
        s.valuesEnd = s.contentEnd = i + 1;
        m_current = m_doc.sections.size();
        m_doc.sections.push_back(std::move(s));
        // m_deadSection and m_deadEntries share their index with m_doc.sections, so the three must
        // grow together.
        m_deadSection.push_back(0);
        m_deadEntries.emplace_back();
        m_currentLower = LowerName(name);
        // A key that appears twice has two sections listed here, and a later deletion reaches
        // both.
        m_sectionsOf[m_currentLower].push_back(m_current);
    }

    // [-key] deletes the key and every key below it.
    void DeleteKey(const std::string& lower) {
        // Erasing the index entry lets a later [key] start afresh, untouched by this deletion.
        // m_values is not cleared, so ValueLine checks for dead sections itself.
        auto kill = [&](std::map<std::string, std::vector<std::size_t>>::iterator it) {
            for (std::size_t s : it->second) m_deadSection[s] = 1;
            return m_sectionsOf.erase(it);
        };
        if (auto it = m_sectionsOf.find(lower); it != m_sectionsOf.end()) kill(it);
        // The added backslash keeps siblings out: deleting a\b reaches a\b\c but not a\bc. The key
        // itself is looked up separately, since a name such as "a\b c" sorts between the two.
        const std::string below = lower + '\\';
        for (auto it = m_sectionsOf.lower_bound(below);
             it != m_sectionsOf.end() && it->first.compare(0, below.size(), below) == 0;)
            it = kill(it);
    }

    void ValueLine(std::size_t first, std::size_t count, std::string_view text) {
        RegEntry e;
        e.source = {first, count};
        bool deleted = false;
        // A line that does not read leaves an earlier value of the same name in force.
        if (const char* why = ParseValue(text, &e.value, &deleted)) {
            Problem(first, why);
            return;
        }
        // A later line wins, in whichever section of the same key it is.
        auto& values = m_values[m_currentLower];
        const std::string id = LowerName(e.value.name);
        auto it = values.find(id);
        // The position found may lie in a section that DeleteKey has killed. Such a value counts
        // as gone, and its lines are not carried over.
        if (it != values.end() && !m_deadSection[it->second.section] &&
            !m_deadEntries[it->second.section][it->second.entry]) {
            RegEntry& old = m_doc.sections[it->second.section].entries[it->second.entry];
            m_deadEntries[it->second.section][it->second.entry] = 1;
            if (!deleted) {
                // The new entry inherits the whole chain: the same value at line indexes 3, 5 and
                // 9 ends with source 9 and overridden 3 and 5.
                e.overridden = std::move(old.overridden);
                e.overridden.push_back(old.source);
            }
        }
        // A deletion makes no entry of its own, and deleting a value that is not there is no
        // problem.
        if (deleted) {
            if (it != values.end()) values.erase(it);
            return;
        }
        // Taken before Append, when the entry count is still the index the new entry will get.
        const Where at{m_current, m_doc.sections[m_current].entries.size()};
        Append(m_current, std::move(e));
        if (it != values.end())
            it->second = at;
        else
            values.emplace(id, at);
    }

    void Append(std::size_t section, RegEntry e) {
        m_doc.sections[section].entries.push_back(std::move(e));
        m_deadEntries[section].push_back(0);
    }

    // Must run last, as it makes m_current and the stored positions invalid. Live entries slide
    // down in order: with 1 and 3 dead out of five, entries 0, 2 and 4 become 0, 1 and 2.
    void Compact() {
        std::vector<RegSection> kept;
        for (std::size_t s = 0; s < m_doc.sections.size(); ++s) {
            if (m_deadSection[s]) continue;
            RegSection& section = m_doc.sections[s];
            std::size_t n = 0;
            for (std::size_t e = 0; e < section.entries.size(); ++e)
                if (!m_deadEntries[s][e]) {
                    // The test avoids moving an entry onto itself, which could empty its strings.
                    if (n != e) section.entries[n] = std::move(section.entries[e]);
                    ++n;
                }
            section.entries.resize(n);
            kept.push_back(std::move(section));
        }
        m_doc.sections = std::move(kept);
    }

    RegDocument& m_doc;
    std::size_t m_current = kNone;
    std::string m_currentLower;  // its key in lower case
    std::vector<char> m_deadSection;
    std::vector<std::vector<char>> m_deadEntries;
    // Lower-case key -> its live sections; ordered, so the keys below one
    // are a range.
    std::map<std::string, std::vector<std::size_t>> m_sectionsOf;
    // Lower-case key -> lower-case name -> the entry that holds the value now.
    std::unordered_map<std::string, std::unordered_map<std::string, Where>> m_values;
};

}  // namespace

// The character after the root's length must be a backslash, so HKEY\Ab is not below HKEY\A. root
// is expected without a trailing backslash.
bool IsSameOrBelow(std::string_view key, std::string_view root) {
    return SameName(key, root) || (key.size() > root.size() && key[root.size()] == '\\' &&
                                   SameName(key.substr(0, root.size()), root));
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string FormatValue(const RegValue& v, const char* nl) {
    std::string out;
    std::string line = v.name.empty() ? "@=" : "\"" + Escape(v.name) + "\"=";
    // Text that quotes cannot reproduce falls through to the hex(N) form, which keeps its bytes
    // exactly.
    if (v.type == kRegSz && IsPlainText(v)) {
        out += line + "\"" +
               Escape(std::string_view(reinterpret_cast<const char*>(v.data.data()),
                                       v.data.size() - 1)) +
               "\"" + nl;
        return out;
    }
    char buf[32];
    // A dword whose data is not four bytes long also goes out as hex(N), since dword: could not
    // show its length.
    if (v.type == kRegDword && v.data.size() == 4) {
        std::uint32_t d = 0;
        // Runs from the last byte down, the reverse of ParseValue: 02 01 00 00 gives 00000102.
        for (std::size_t i = 4; i-- > 0;) d = (d << 8) | v.data[i];
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        return line + buf + nl;
    }
    if (v.type == kRegBinary) {
        line += "hex:";
    } else {
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        line += buf;
    }
    // Wrapped as regedit does: lines under 80 columns, continued with '\'.
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
        line += buf;
        if (i + 1 < v.data.size()) {
            line += ',';
            // A line of at most 75 characters gains at most "xx,", so with the backslash it ends
            // at 79 or less. A long value name can make the first line wider; it then breaks after
            // its first byte.
            if (line.size() > 75) {
                out += line + "\\" + nl;
                // The indent is dropped again by TrimLeft when the parser joins the lines.
                line = "  ";
            }
        }
    }
    out += line + nl;
    return out;
}

RegDocument Parse(std::string_view bytes) {
    RegDocument doc;
    const std::string text = Decode(bytes, doc);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        // nl becomes the position after the break, or the end of the text for an unfinished last
        // line, so the lines put together are the text again.
        nl = nl == std::string::npos ? text.size() : nl + 1;
        doc.lines.push_back(text.substr(pos, nl - pos));
        pos = nl;
    }
    if (!doc.lines.empty()) {
        const std::string& first = doc.lines.front();
        // The first line decides for the document. A single line without a break counts as CRLF,
        // and an empty file keeps the default.
        doc.crlf = first.back() != '\n' || (first.size() > 1 && first[first.size() - 2] == '\r');
    }
    // UTF-16 text is parsed even with problems, since its lines and positions still hold. An empty
    // file runs too and gives no sections and no problems.
    if (doc.problems.empty() || doc.encoding == Encoding::kUtf16Le) CParser(doc).Run();
    return doc;
}

std::string Encode(const std::vector<std::string>& lines, Encoding encoding) {
    std::size_t size = 0;
    for (const std::string& l : lines) size += l.size();
    std::string out;
    switch (encoding) {
        case Encoding::kBytes:
        case Encoding::kUtf8Bom:
            out.reserve(size + 3);
            if (encoding == Encoding::kUtf8Bom) out = "\xEF\xBB\xBF";
            for (const std::string& l : lines) out += l;
            return out;
        case Encoding::kUtf16Le:
            out.reserve(2 * size + 2);
            out = "\xFF\xFE";
            for (const std::string& l : lines)
                for (char c : l) {
                    // Each byte is a Latin-1 character, so its UTF-16 high byte is zero: 41
                    // becomes 41 00.
                    out.push_back(c);
                    out.push_back('\0');
                }
            return out;
    }
    return out;
}

// Works from the sections and not from doc.lines, so overridden values, deletions and unreadable
// lines do not appear in the result.
std::string Format(const RegDocument& doc) {
    const char* nl = doc.crlf ? "\r\n" : "\n";
    std::vector<std::string> lines{doc.header + nl + nl};
    // The whole text goes into one element, as Encode only joins what it is given. The reference
    // stays valid because nothing more is added to the vector.
    std::string& out = lines.front();
    for (const std::string& c : doc.leadingComments) out += c + nl;
    if (!doc.leadingComments.empty()) out += nl;
    for (const RegSection& s : doc.sections) {
        out += "[" + s.key + "]" + nl;
        for (const RegEntry& e : s.entries) {
            if (e.isComment)
                out += e.comment + nl;
            else
                out += FormatValue(e.value, nl);
        }
        out += nl;
    }
    return Encode(lines, doc.encoding);
}

}  // namespace platform::regfile
