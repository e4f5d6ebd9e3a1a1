#include "platform/posix/reg_file.h"

#include <cstdio>

#include "platform/platform.h"

namespace platform::regfile {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes the file to one byte per character. UTF-16 characters beyond
// Latin-1 have no byte: they are reported and the document is not clean.
std::string Decode(std::string_view bytes, RegDocument& doc) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        doc.encoding = Encoding::kUtf16Le;
        std::string out;
        bool lossy = false;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            unsigned u = static_cast<unsigned char>(bytes[i]) |
                         (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
            if (u > 0xFF) {
                lossy = true;
                u = '?';
            }
            out.push_back(static_cast<char>(u));
        }
        if (bytes.size() % 2) lossy = true;
        if (lossy) doc.problems.push_back("characters that have no single-byte form");
        return out;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding = Encoding::kUtf8Bom;
        return std::string(bytes.substr(3));
    }
    return std::string(bytes);
}

// A quoted text with \\ and \" escapes, from s[0] == '"'. Returns the
// position after the closing quote, or npos.
std::size_t ParseQuoted(std::string_view s, std::string* out) {
    out->clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return i + 1;
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                return std::string_view::npos;
            c = s[++i];
        }
        out->push_back(c);
    }
    return std::string_view::npos;
}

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
        if (n == 0) return false;
        out->push_back(static_cast<std::uint8_t>(v));
        s = TrimLeft(s.substr(n));
        if (s.empty()) return true;
        if (s[0] != ',') return false;
        i = 1;
        if (TrimLeft(s.substr(1)).empty()) return true;  // a trailing comma
    }
}

bool ParseHexNumber(std::string_view s, std::uint32_t* out) {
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

// `"name"=data` or `@=data`. deleted: the data was '-'.
bool ParseValue(std::string_view line, RegValue* v, bool* deleted) {
    *deleted = false;
    std::size_t pos;
    if (line[0] == '@') {
        v->name.clear();
        pos = 1;
    } else {
        pos = ParseQuoted(line, &v->name);
        if (pos == std::string_view::npos) return false;
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest[0] != '=') return false;
    rest = TrimRight(TrimLeft(rest.substr(1)));
    if (rest == "-") {
        *deleted = true;
        return true;
    }
    if (!rest.empty() && rest[0] == '"') {
        std::string text;
        std::size_t end = ParseQuoted(rest, &text);
        if (end != rest.size()) return false;
        v->type = kRegSz;
        v->data.assign(text.begin(), text.end());
        v->data.push_back(0);
        return true;
    }
    auto startsWith = [&](std::string_view p) {
        if (rest.size() < p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (Lower(rest[i]) != p[i]) return false;
        return true;
    };
    if (startsWith("dword:")) {
        std::uint32_t d;
        if (!ParseHexNumber(rest.substr(6), &d)) return false;
        v->type = kRegDword;
        v->data = {std::uint8_t(d), std::uint8_t(d >> 8), std::uint8_t(d >> 16),
                   std::uint8_t(d >> 24)};
        return true;
    }
    if (startsWith("hex:")) {
        v->type = kRegBinary;
        return ParseHexList(rest.substr(4), &v->data);
    }
    if (startsWith("hex(")) {
        std::size_t close = rest.find(')');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return false;
        if (!ParseHexNumber(rest.substr(4, close - 4), &v->type)) return false;
        return ParseHexList(rest.substr(close + 2), &v->data);
    }
    return false;
}

}  // namespace

bool IsSameOrBelow(std::string_view key, std::string_view root) {
    return SameName(key, root) || (key.size() > root.size() && key[root.size()] == '\\' &&
                                   SameName(key.substr(0, root.size()), root));
}

std::size_t RemoveValue(RegDocument& doc, std::string_view key, std::string_view name) {
    std::size_t removed = 0;
    for (RegSection& s : doc.sections) {
        if (!SameName(s.key, key)) continue;
        removed += std::erase_if(s.entries, [&](const RegEntry& e) {
            return !e.isComment && SameName(e.value.name, name);
        });
    }
    return removed;
}

namespace {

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
    if (v.data.empty() || v.data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i)
        if (v.data[i] == 0 || v.data[i] == '\n' || v.data[i] == '\r') return false;
    return true;
}

void FormatValue(const RegValue& v, const char* nl, std::string& out) {
    std::string line = v.name.empty() ? "@=" : "\"" + Escape(v.name) + "\"=";
    if (v.type == kRegSz && IsPlainText(v)) {
        out += line + "\"" +
               Escape(std::string_view(reinterpret_cast<const char*>(v.data.data()),
                                       v.data.size() - 1)) +
               "\"" + nl;
        return;
    }
    char buf[32];
    if (v.type == kRegDword && v.data.size() == 4) {
        std::uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                          (static_cast<std::uint32_t>(v.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        out += line + buf + nl;
        return;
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
            if (line.size() > 75) {
                out += line + "\\" + nl;
                line = "  ";
            }
        }
    }
    out += line + nl;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

RegDocument Parse(std::string_view bytes) {
    RegDocument doc;
    const std::string text = Decode(bytes, doc);
    std::size_t firstNl = text.find('\n');
    doc.crlf = firstNl == std::string::npos || (firstNl > 0 && text[firstNl - 1] == '\r');

    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(std::string_view(text).substr(pos, nl - pos));
        pos = nl + 1;
    }

    auto problem = [&](std::size_t line, const char* why) {
        doc.problems.push_back("line " + std::to_string(line + 1) + ": " + why);
    };

    bool haveHeader = false;
    RegSection* current = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = TrimRight(lines[i]);
        std::string_view content = TrimLeft(line);
        if (content.empty()) continue;
        if (!haveHeader) {
            if (content != kHeader4 && content != kHeader5) {
                problem(i, "not a registry file header");
                return doc;  // nothing after a bad header can be trusted
            }
            doc.header = std::string(content);
            haveHeader = true;
            continue;
        }
        if (content[0] == ';') {
            RegEntry e;
            e.isComment = true;
            e.comment = std::string(content);
            if (current)
                current->entries.push_back(std::move(e));
            else
                doc.leadingComments.push_back(std::move(e.comment));
            continue;
        }
        if (content[0] == '[') {
            current = nullptr;
            if (content.back() != ']' || content.size() < 3) {
                problem(i, "malformed key line");
                continue;
            }
            std::string_view name = content.substr(1, content.size() - 2);
            if (name[0] == '-') {
                std::string gone(name.substr(1));
                std::erase_if(doc.sections,
                              [&](const RegSection& s) { return IsSameOrBelow(s.key, gone); });
                continue;
            }
            doc.sections.push_back(RegSection{std::string(name), {}});
            current = &doc.sections.back();
            continue;
        }
        if (content[0] != '"' && content[0] != '@') {
            problem(i, "not a value, key or comment");
            continue;
        }
        // Continuation lines: a trailing '\' joins the next line.
        std::string joined(content);
        std::size_t first = i;
        while (!joined.empty() && joined.back() == '\\' && i + 1 < lines.size()) {
            joined.pop_back();
            joined += TrimLeft(TrimRight(lines[++i]));
        }
        if (!current) {
            problem(first, "value outside a key");
            continue;
        }
        RegEntry e;
        bool deleted = false;
        if (!ParseValue(joined, &e.value, &deleted)) {
            problem(first, "malformed value");
            continue;
        }
        RemoveValue(doc, current->key, e.value.name);  // a later line wins
        if (!deleted) current->entries.push_back(std::move(e));
    }
    if (!haveHeader && !text.empty()) {
        for (char c : text)
            if (!IsBlank(c) && c != '\r' && c != '\n') {
                doc.problems.push_back("no registry file header");
                break;
            }
    }
    return doc;
}

std::string Format(const RegDocument& doc) {
    const char* nl = doc.crlf ? "\r\n" : "\n";
    std::string out = doc.header + nl + nl;
    for (const std::string& c : doc.leadingComments) out += c + nl;
    if (!doc.leadingComments.empty()) out += nl;
    for (const RegSection& s : doc.sections) {
        out += "[" + s.key + "]" + nl;
        for (const RegEntry& e : s.entries) {
            if (e.isComment)
                out += e.comment + nl;
            else
                FormatValue(e.value, nl, out);
        }
        out += nl;
    }
    switch (doc.encoding) {
        case Encoding::kBytes: return out;
        case Encoding::kUtf8Bom: return "\xEF\xBB\xBF" + out;
        case Encoding::kUtf16Le: {
            std::string wide = "\xFF\xFE";
            for (char c : out) {
                wide.push_back(c);
                wide.push_back('\0');
            }
            return wide;
        }
    }
    return out;
}

}  // namespace platform::regfile
