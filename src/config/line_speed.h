// A line speed as the settings tools accept it: a whole number of bits per
// second from 1 to 2147483647, written in decimal digits only (no sign, no
// blank, no fraction). The driver reads a longer number as 2147483647 and
// a text as 0, speeds no port takes, so the tools refuse those when they
// are given.
#pragma once

#include <cstdint>

constexpr std::int32_t kMaxLineSpeed = 2147483647;

// The speed; 0 when the text is no such number (also a null one).
constexpr std::int32_t LineSpeedOf(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    std::int64_t v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return 0;
        v = v * 10 + (*c - '0');
        if (v > kMaxLineSpeed) return 0;
    }
    return static_cast<std::int32_t>(v);
}
