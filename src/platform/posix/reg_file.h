// The Windows .reg export format as a document: parsed from a file's bytes
// and formatted back. Lines that do not parse are reported, not guessed at,
// so that a writer can refuse rather than lose them. The document also keeps
// the file's own lines and where each value was read, so that a change can
// be made to those lines alone (reg_edit.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regfile {

struct RegValue {
    std::string name;  // empty: the key's default value (@)
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const RegValue&) const = default;
};

// Lines [first, first + count) of the file.
struct LineSpan {
    std::size_t first = 0;
    std::size_t count = 0;
};

// A value, or a comment line kept as written.
struct RegEntry {
    bool isComment = false;
    std::string comment;  // with its ';'
    RegValue value;
    // Where the value was read, and the earlier lines of the same value that
    // it overrides (nothing deleted them, so removing the value removes them
    // too). Not part of what the entry says: equality ignores them.
    LineSpan source;
    std::vector<LineSpan> overridden;
    bool operator==(const RegEntry& o) const {
        return isComment == o.isComment && comment == o.comment && value == o.value;
    }
};

struct RegSection {
    std::string key;  // full name as written, root first
    std::vector<RegEntry> entries;
    // Where it was read: its [key] line, the line after its last value line
    // (deletions included; the [key] line's next when it has none) and after
    // its last line that is not blank. Equality ignores them.
    std::size_t headerLine = 0;
    std::size_t valuesEnd = 0;
    std::size_t contentEnd = 0;
    bool operator==(const RegSection& o) const { return key == o.key && entries == o.entries; }
};

enum class Encoding { kBytes, kUtf8Bom, kUtf16Le };

struct RegDocument {
    std::string header = "Windows Registry Editor Version 5.00";
    Encoding encoding = Encoding::kBytes;
    bool crlf = true;
    std::vector<std::string> leadingComments;
    // The sections that hold after every deletion, in file order.
    std::vector<RegSection> sections;
    // The file's lines, one character a byte, each with its line break (the
    // last may have none); empty for a document made in memory.
    std::vector<std::string> lines;
    // "line N: reason" (or the reason the whole file cannot be read) for
    // every line that could not be read.
    std::vector<std::string> problems;
};

constexpr const char kHeader4[] = "REGEDIT4";
constexpr const char kHeader5[] = "Windows Registry Editor Version 5.00";

// Linear in the size of the file.
RegDocument Parse(std::string_view bytes);
// The document written afresh, as regedit exports it.
std::string Format(const RegDocument& doc);
// One value as the lines that store it, each ending in nl.
std::string FormatValue(const RegValue& v, const char* nl);
// The document's lines back to the file's bytes, in its encoding.
std::string Encode(const std::vector<std::string>& lines, Encoding encoding);

// ASCII letters without regard to case, as the registry compares names.
bool SameName(std::string_view a, std::string_view b);
// The key itself or one below it.
bool IsSameOrBelow(std::string_view key, std::string_view root);

}  // namespace platform::regfile
