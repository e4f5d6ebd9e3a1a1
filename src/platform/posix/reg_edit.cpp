#include "platform/posix/reg_edit.h"

#include <algorithm>

namespace platform::regfile {
namespace {

const char* Nl(const RegDocument& doc) { return doc.crlf ? "\r\n" : "\n"; }

bool IsBlankLine(const std::string& line) {
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The document's lines, with a header first when the file had none (it was
// empty or blank: a clean document with a line that is not blank has one).
std::vector<std::string> Start(const RegDocument& doc) {
    std::vector<std::string> lines = doc.lines;
    if (std::all_of(lines.begin(), lines.end(), IsBlankLine)) {
        const std::string nl = Nl(doc);
        lines.insert(lines.begin(), {doc.header + nl, nl});
    }
    return lines;
}

// Text of whole lines, each ending in its line break, put in before pos; the
// line before gets a break if it was the file's last and had none.
void Insert(std::vector<std::string>& lines, std::size_t pos, const std::string& text,
            const char* nl) {
    if (pos > 0 && (lines[pos - 1].empty() || lines[pos - 1].back() != '\n')) {
        // A value continued with '\' on the file's last line would take in
        // the first new line; an empty line ends it as the file's end did.
        const std::size_t last = lines[pos - 1].find_last_not_of(" \t\r");
        const bool continued = last != std::string::npos && lines[pos - 1][last] == '\\';
        lines[pos - 1] += nl;
        if (continued) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos++), nl);
    }
    std::vector<std::string> added;
    for (std::size_t p = 0; p < text.size();) {
        std::size_t end = text.find('\n', p);
        end = end == std::string::npos ? text.size() : end + 1;
        added.push_back(text.substr(p, end - p));
        p = end;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), added.begin(), added.end());
}

// A new section at the end, a blank line before and after it.
void AppendSection(std::vector<std::string>& lines, std::string_view key, const std::string& values,
                   const char* nl) {
    std::string text;
    if (!lines.empty() && !IsBlankLine(lines.back())) text += nl;
    text += "[" + std::string(key) + "]" + nl + values + nl;
    Insert(lines, lines.size(), text, nl);
}

const RegSection* LastSection(const RegDocument& doc, std::string_view key) {
    for (auto s = doc.sections.rbegin(); s != doc.sections.rend(); ++s)
        if (SameName(s->key, key)) return &*s;
    return nullptr;
}

}  // namespace

const RegEntry* FindValue(const RegDocument& doc, std::string_view key, std::string_view name) {
    for (const RegSection& s : doc.sections)
        if (SameName(s.key, key))
            for (const RegEntry& e : s.entries)
                if (!e.isComment && SameName(e.value.name, name)) return &e;
    return nullptr;
}

bool KeyExists(const RegDocument& doc, std::string_view key) {
    return std::any_of(doc.sections.begin(), doc.sections.end(),
                       [&](const RegSection& s) { return IsSameOrBelow(s.key, key); });
}

std::vector<std::string> SubKeyNames(const RegDocument& doc, std::string_view key) {
    std::vector<std::string> names;
    for (const RegSection& s : doc.sections) {
        if (s.key.size() <= key.size() + 1 || !IsSameOrBelow(s.key, key)) continue;
        const std::string_view rest = std::string_view(s.key).substr(key.size() + 1);
        const std::string name(rest.substr(0, rest.find('\\')));
        if (name.empty()) continue;
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return SameName(n, name); }))
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> WithValue(const RegDocument& doc, std::string_view key,
                                   const RegValue& value) {
    const char* nl = Nl(doc);
    std::vector<std::string> lines = Start(doc);
    const std::string text = FormatValue(value, nl);
    if (const RegEntry* e = FindValue(doc, key, value.name)) {
        const auto first = lines.begin() + static_cast<std::ptrdiff_t>(e->source.first);
        lines.erase(first, first + static_cast<std::ptrdiff_t>(e->source.count));
        Insert(lines, e->source.first, text, nl);
    } else if (const RegSection* s = LastSection(doc, key)) {
        // After the last value; in a key without values, after its comments.
        const bool hasValues = s->valuesEnd > s->headerLine + 1;
        Insert(lines, hasValues ? s->valuesEnd : s->contentEnd, text, nl);
    } else {
        AppendSection(lines, key, text, nl);
    }
    return lines;
}

bool WithoutValue(const RegDocument& doc, std::string_view key, std::string_view name,
                  std::vector<std::string>* lines) {
    const RegEntry* e = FindValue(doc, key, name);
    if (!e) return false;
    std::vector<LineSpan> spans = e->overridden;
    spans.push_back(e->source);
    std::sort(spans.begin(), spans.end(),
              [](const LineSpan& a, const LineSpan& b) { return a.first > b.first; });
    *lines = doc.lines;
    for (const LineSpan& s : spans) {
        const auto first = lines->begin() + static_cast<std::ptrdiff_t>(s.first);
        lines->erase(first, first + static_cast<std::ptrdiff_t>(s.count));
    }
    return true;
}

std::vector<std::string> WithKey(const RegDocument& doc, std::string_view key) {
    std::vector<std::string> lines = Start(doc);
    AppendSection(lines, key, {}, Nl(doc));
    return lines;
}

}  // namespace platform::regfile
