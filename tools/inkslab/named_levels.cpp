/*
 * Matches typed words against level names without regard to case, and lists levels for output. The
 * tables hold Latin-1 names, so input is converted from UTF-8 before the comparison and names are
 * converted back for printing. A level table ends with an entry whose name is null; both loops
 * over levels rely on it.
 */
#include "inkslab/named_levels.h"

namespace {

// UTF-8 text whose characters all lie in Latin-1, converted; anything else
// is taken to be Latin-1 (or ANSI) already.
std::string ToLatin1(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            // C3 A9 becomes (3 << 6) | 0x29 = 0xE9. The increment consumes the second byte.
            out += static_cast<char>(((c & 0x03) << 6) | (text[++i] & 0x3F));
        } else {
            // Gives back the whole input, dropping what was converted so far, so the result never
            // mixes encodings.
            return text;
        }
    }
    return out;
}

// Lower case for ASCII and the Latin-1 letters (0xC0..0xDE, but 0xD7 is the
// multiplication sign).
unsigned char Fold(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
}

}  // namespace

bool SameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i])))
            return false;
    // Both must end together, or a prefix would match.
    return i == a.size() && !b[i];
}

const NamedLevel* FindLevelByName(const LevelSet& set, const std::string& word) {
    const std::string latin1 = ToLatin1(word);
    for (const NamedLevel* l = set.levels; l->name; ++l)
        if (SameName(latin1, l->name)) return l;
    return nullptr;
}

std::string LevelName(const NamedLevel& level) {
    std::string out;
    for (const char* p = level.name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The reverse of ToLatin1: 0xE9 gives C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string LevelList(const LevelSet& set) {
    std::string out;
    for (const NamedLevel* l = set.levels; l->name; ++l) {
        if (!out.empty()) out += ", ";
        out += std::to_string(l->value) + " " + LevelName(*l);
    }
    return out;
}
