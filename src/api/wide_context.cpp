/*
 * Converts names character by character and copies the rest of a context as one block, since only
 * the width of the name differs between the two forms.
 */
#include "api/wide_context.h"

#include <cstring>

namespace {

// Everything after the name is laid out alike in both records.
constexpr std::size_t kTailA = offsetof(LOGCONTEXTA, lcOptions);
constexpr std::size_t kTailW = offsetof(LOGCONTEXTW, lcOptions);
constexpr std::size_t kTailSize = sizeof(LOGCONTEXTA) - kTailA;
// Guards the block copies against tails of different size. It would not notice members in a
// different order.
static_assert(sizeof(LOGCONTEXTW) - kTailW == kTailSize);

}  // namespace

void TextToWide(const char* from, std::size_t count, WCHAR* to) {
    // Without the cast a signed char 0xE9 would widen to 0xFFE9 instead of 0x00E9.
    for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(from[i]);
}

void ContextToWide(const LOGCONTEXTA& from, LOGCONTEXTW* to) {
    TextToWide(from.lcName, LC_NAMELEN, to->lcName);
    std::memcpy(reinterpret_cast<char*>(to) + kTailW, reinterpret_cast<const char*>(&from) + kTailA,
                kTailSize);
}

void ContextFromWide(const LOGCONTEXTW& from, LOGCONTEXTA* to) {
    // All LC_NAMELEN characters are converted, also those after a zero, and no terminator is
    // added. 0x00E9 is kept, 0x20AC becomes '?'.
    for (int i = 0; i < LC_NAMELEN; ++i)
        to->lcName[i] = from.lcName[i] < 0x100 ? static_cast<char>(from.lcName[i]) : '?';
    std::memcpy(reinterpret_cast<char*>(to) + kTailA, reinterpret_cast<const char*>(&from) + kTailW,
                kTailSize);
}
