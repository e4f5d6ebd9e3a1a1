/*
 * Turns text into numbers or bytes strictly: each parser reads left to right and gives nullopt for
 * the whole text at the first thing it cannot accept.
 */
#include "inkslab/setting_values.h"

#include "common/key_hex.h"

std::optional<std::uint32_t> ParseDword(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) ++i;
    unsigned base = 10;
    // Hex takes no minus sign, and a bare "0x" stays decimal, so its x is refused.
    if (!negative && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const int d = tools::HexDigit(text[i]);
        if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
        v = v * base + static_cast<unsigned>(d);
        // Checked after each digit, so v cannot overflow 64 bits however long the text is.
        if (v > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return std::nullopt;
    }
    // Negatives wrap to two's complement: "-1" gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(negative ? (0 - v) : v);
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text) {
    std::vector<std::uint8_t> out;
    // The first digit of a pair waits here; -1 means none waits. Empty text gives an empty vector,
    // not nullopt.
    int high = -1;
    for (const char c : text) {
        if (c == ' ' || c == ',' || c == ':' || c == '-') {
            if (high >= 0) return std::nullopt;  // half a byte
            continue;
        }
        const int v = tools::HexDigit(c);
        if (v < 0) return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

std::optional<std::int32_t> ParseDecimal(const std::string& text) {
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    if (i >= text.size()) return std::nullopt;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
        // Lets 2147483648 through for the negative case; without a minus it is refused below.
        if (v > 0x80000000ll) return std::nullopt;
    }
    if (text[0] == '-') v = -v;
    if (v > 0x7FFFFFFFll) return std::nullopt;
    return static_cast<std::int32_t>(v);
}
