// The Windows .reg export format as a document: parsed from a file's bytes
// and formatted back. Lines that do not parse are reported, not guessed at,
// so that a writer can refuse rather than lose them.
#pragma once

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

// A value, or a comment line kept as written.
struct RegEntry {
    bool isComment = false;
    std::string comment;  // with its ';'
    RegValue value;
    bool operator==(const RegEntry&) const = default;
};

struct RegSection {
    std::string key;  // full name as written, root first
    std::vector<RegEntry> entries;
    bool operator==(const RegSection&) const = default;
};

enum class Encoding { kBytes, kUtf8Bom, kUtf16Le };

struct RegDocument {
    std::string header = "Windows Registry Editor Version 5.00";
    Encoding encoding = Encoding::kBytes;
    bool crlf = true;
    std::vector<std::string> leadingComments;
    std::vector<RegSection> sections;
    // "line N: reason" for every line that could not be read.
    std::vector<std::string> problems;
};

constexpr const char kHeader4[] = "REGEDIT4";
constexpr const char kHeader5[] = "Windows Registry Editor Version 5.00";

RegDocument Parse(std::string_view bytes);
std::string Format(const RegDocument& doc);

// ASCII letters without regard to case, as the registry compares names.
bool SameName(std::string_view a, std::string_view b);
// The key itself or one below it.
bool IsSameOrBelow(std::string_view key, std::string_view root);
// Removes the named value (every copy) from the key's sections; how many.
std::size_t RemoveValue(RegDocument& doc, std::string_view key, std::string_view name);

}  // namespace platform::regfile
