// The forms in which a value is given on the command line of inkslab
// config set: a 32-bit number (--type dword) and hex bytes (--type binary).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Decimal (optionally negative) or 0x hex, as a 32-bit word.
std::optional<std::uint32_t> ParseDword(const std::string& text);

// Hex digits in pairs; blanks, commas, colons and dashes may separate bytes.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text);

// A whole decimal number as a text setting holds it: an optional minus sign
// and digits, nothing else, within 32 bits.
std::optional<std::int32_t> ParseDecimal(const std::string& text);
