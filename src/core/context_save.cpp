/*
 * Writes a context record behind an eight-byte header and reads it back when both header words
 * match.
 */
#include "core/context_save.h"

#include <cstring>

namespace {

// "iSCX" and the size of the record that follows, little-endian.
constexpr std::uint32_t kTag = 0x58435369;
constexpr std::uint32_t kRecordSize = sizeof(LOGCONTEXTA);

// Lowest byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
void Put32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t Get32(const unsigned char* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}

}  // namespace

void SaveContext(const LOGCONTEXTA& record, void* out) {
    auto* bytes = static_cast<unsigned char*>(out);
    Put32(bytes, kTag);
    Put32(bytes + 4, kRecordSize);
    std::memcpy(bytes + 8, &record, sizeof record);
}

// No length is passed, so the caller must supply kContextSaveSize readable bytes. Both header
// checks precede the copy, which leaves *record untouched on failure.
bool RestoreContext(const void* saved, LOGCONTEXTA* record) {
    if (saved == nullptr) return false;
    const auto* bytes = static_cast<const unsigned char*>(saved);
    if (Get32(bytes) != kTag || Get32(bytes + 4) != kRecordSize) return false;
    std::memcpy(record, bytes + 8, sizeof *record);
    // The name is a string to whoever reads it back.
    record->lcName[sizeof record->lcName - 1] = '\0';
    return true;
}
