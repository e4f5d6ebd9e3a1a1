/*
 * Reads and writes named values under one open registry key, keeping numbers, booleans and groups
 * of four integers as text. Values go through m_hKey; m_hCreatedKey only holds the handle
 * EnsureKey got for the path. The typed writers end in WriteText, and the readers start from
 * QueryBytes and convert what it returns. With no key open, reads, writes and deletes return 0, so
 * a caller may skip checking the open itself.
 */
#include "config/key.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

const CRuntimeClass CKey::classCKey = {"CKey", kNoSchema, nullptr, &CObject::classCObject};

const CRuntimeClass* CKey::GetRuntimeClass() const { return &classCKey; }

CKey::CKey() : m_strNumberFormat("%f"), m_strFalse("No"), m_strTrue("Yes") {
    OpenKey(kSettingsKeyPath);  // a key that does not open leaves every read failing
}

// CloseKey releases only m_hKey, so the handle from EnsureKey is released here separately.
CKey::~CKey() {
    CloseKey();
    if (m_hCreatedKey) {
        platform::Registry().CloseKey(m_hCreatedKey);
        m_hCreatedKey = nullptr;
    }
}

void CKey::EnsureKey(const std::string& path) {
    // A second call would otherwise leak the first handle.
    if (m_hCreatedKey) platform::Registry().CloseKey(m_hCreatedKey);
    m_hCreatedKey = nullptr;
    platform::RegKey h = nullptr;
    if (platform::Registry().CreateKey(path.c_str(), &h) == platform::kRegSuccess)
        m_hCreatedKey = h;
}

BOOL CKey::OpenKey(const char* path) { return AttachKey(path, false); }

BOOL CKey::CreateKey(const char* path) { return AttachKey(path, true); }

// Unlike OpenKey, this does not go through EnsureKey, so a path that is missing is not created and
// the call returns 0.
BOOL CKey::OpenExistingKey(const char* path) {
    CloseKey();
    platform::RegKey h = nullptr;
    if (platform::Registry().OpenKey(path, &h) != platform::kRegSuccess) return 0;
    m_hKey = h;
    return 1;
}

// EnsureKey runs for both forms, so opening also creates a missing path where that is permitted.
// The former key is closed before the new one is tried: after a failure no key is open, rather
// than the old one still receiving writes.
BOOL CKey::AttachKey(const char* path, bool create) {
    EnsureKey(path);
    CloseKey();
    platform::RegKey h = nullptr;
    platform::IRegistry& r = platform::Registry();
    if ((create ? r.CreateKey(path, &h) : r.OpenKey(path, &h)) != platform::kRegSuccess) return 0;
    m_hKey = h;
    return 1;
}

// Clearing the handle makes a repeated call harmless, as when the destructor follows a failed
// open.
void CKey::CloseKey() {
    if (m_hKey) {
        platform::Registry().CloseKey(m_hKey);
        m_hKey = nullptr;
    }
}

// ---- writes ------------------------------------------------------------------

BOOL CKey::WriteBinary(const char* name, const BYTE* data, DWORD count) {
    if (!m_hKey) return 0;
    return platform::Registry().SetValue(m_hKey, name, platform::kRegBinary, data, count) ==
           platform::kRegSuccess;
}

BOOL CKey::WriteText(const char* name, const char* text) {
    if (!m_hKey || !text) return 0;
    // The terminator is stored as part of the value: "Yes" is written as 4 bytes.
    const auto n = static_cast<std::uint32_t>(std::strlen(text) + 1);  // with the zero
    return platform::Registry().SetValue(m_hKey, name, platform::kRegSz,
                                         reinterpret_cast<const std::uint8_t*>(text),
                                         n) == platform::kRegSuccess;
}

BOOL CKey::WriteString(const char* name, const std::string& value) {
    return WriteText(name, value.c_str());
}

BOOL CKey::WriteIntQuad(const char* name, std::int32_t a, std::int32_t b, std::int32_t c,
                        std::int32_t d) {
    // Four numbers of at most 11 characters, each with a blank, take 48 characters and the
    // terminator, so 64 is enough.
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " ", a, b, c,
                  d);
    return WriteString(name, text);
}

BOOL CKey::WriteDouble(const char* name, double value) {
    // "%f" of a huge double needs more than 300 characters.
    int n = std::snprintf(nullptr, 0, m_strNumberFormat.c_str(), value);
    if (n < 0) return 0;
    // One byte more than the text, for the zero snprintf writes; the resize below drops it again.
    // 1.5 with "%f" gives n = 8 and "1.500000".
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), m_strNumberFormat.c_str(), value);
    text.resize(static_cast<std::size_t>(n));
    return WriteString(name, text);
}

BOOL CKey::WriteInt(const char* name, std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRId32, value);
    return WriteString(name, text);
}

BOOL CKey::WriteLong(const char* name, std::int32_t value) { return WriteInt(name, value); }

BOOL CKey::WriteBool(const char* name, BOOL value) {
    return WriteString(name, value ? m_strTrue : m_strFalse);
}

BOOL CKey::DeleteValue(const char* name) {
    if (!m_hKey) return 0;
    return platform::Registry().DeleteValue(m_hKey, name) == platform::kRegSuccess;
}

// ---- reads -------------------------------------------------------------------

bool CKey::QueryBytes(const char* name, std::string* bytes, std::uint32_t* storedType) {
    // Asks twice: first without a buffer for the size, then for the bytes. The result is true once
    // the size query succeeded, whatever the second one returns.
    if (!m_hKey) return false;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (platform::Registry().QueryValue(m_hKey, name, &type, nullptr, &size) !=
        platform::kRegSuccess)
        return false;
    // Zero-filled, so a second query that fails (the value changed in
    // between) leaves defined bytes rather than leftovers.
    bytes->assign(size, '\0');
    std::uint32_t got = size;
    // An empty value still gets a valid buffer address, so the call is not taken for another size
    // query.
    char one = 0;
    platform::Registry().QueryValue(
        m_hKey, name, &type, reinterpret_cast<std::uint8_t*>(size ? bytes->data() : &one), &got);
    if (storedType) *storedType = type;
    return true;
}

// On success the caller owns *buffer and must free it with delete[], also when *count is 0. On
// failure neither output is touched.
BOOL CKey::ReadBinary(const char* name, BYTE** buffer, DWORD* count) {
    std::string bytes;
    if (!QueryBytes(name, &bytes)) return 0;
    BYTE* b = new BYTE[bytes.size()];
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): binary data, not text
    if (!bytes.empty()) std::memcpy(b, bytes.data(), bytes.size());
    *buffer = b;
    *count = static_cast<DWORD>(bytes.size());
    return 1;
}

// The value is cleared before the query, so a failed read leaves an empty string and not the
// caller's default.
BOOL CKey::ReadString(const char* name, std::string* value) {
    value->clear();
    std::string bytes;
    if (!QueryBytes(name, &bytes)) return 0;
    // Cut at the first zero, so the stored terminator does not become part of the string, which
    // would make ReadBool's comparisons fail.
    const std::size_t z = bytes.find('\0');
    if (z != std::string::npos) bytes.resize(z);
    *value = std::move(bytes);
    return 1;
}

// Reads like atol but within length: leading white space, one sign, then digits up to the first
// other character. "12ab" gives 12, text without digits gives 0, and a number out of range gives
// the nearest 32-bit limit.
std::int32_t TextToLong(const char* text, std::size_t length) {
    std::size_t i = 0;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < length && space(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t v = 0;
    // The limit is 2147483648, the magnitude of the smallest value. Digits are added only while v
    // is not above it, so v stays far below 64-bit overflow, and once above it stays there for the
    // clamps below. "-2147483648" comes through exactly.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v <= kLimit) v = v * 10 + (text[i] - '0');
    if (negative) v = -v;
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

BOOL CKey::ReadLong(const char* name, std::int32_t* value) {
    std::uint32_t type = platform::kRegNone;
    std::string bytes;
    if (!QueryBytes(name, &bytes, &type)) return 0;
    // A REG_DWORD (what regedit offers first for a number) is its number;
    // every other stored form is read as text, up to its first zero byte.
    if (type == platform::kRegDword && bytes.size() == 4) {
        std::uint32_t v = 0;
        // Assembled from the last byte to the first, as the value is stored low byte first: 2A 00
        // 00 00 gives 42.
        for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<std::uint8_t>(bytes[i]);
        *value = static_cast<std::int32_t>(v);
        return 1;
    }
    const std::size_t z = bytes.find('\0');
    *value = TextToLong(bytes.data(), z == std::string::npos ? bytes.size() : z);
    return 1;
}

BOOL CKey::ReadInt(const char* name, std::int32_t* value) { return ReadLong(name, value); }

BOOL CKey::ReadDouble(const char* name, double* value) {
    std::string text;
    // Only a missing value fails: text that is no number reads as 0.0 and still returns 1.
    if (!ReadString(name, &text)) return 0;
    *value = std::atof(text.c_str());
    return 1;
}

// Accepts exactly the two words WriteBool writes, case included. Any other text returns 0 and
// leaves *value as it was, so a default set beforehand survives.
BOOL CKey::ReadBool(const char* name, BOOL* value) {
    std::string text;
    if (!ReadString(name, &text)) return 0;
    if (text == m_strTrue) {
        *value = 1;
        return 1;
    }
    if (text == m_strFalse) {
        *value = 0;
        return 1;
    }
    return 0;
}

// Takes the form WriteIntQuad writes. Missing fields become 0, so "10 20" gives 10, 20, 0, 0; if
// the value cannot be read, the array is untouched.
BOOL CKey::ReadIntQuad(const char* name, std::int32_t values[4]) {
    std::string text;
    if (!ReadString(name, &text)) return 0;
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        // Only a blank ends a field; the text's end ends every field left.
        std::size_t end = pos < text.size() ? text.find(' ', pos) : std::string::npos;
        if (end == std::string::npos) end = text.size();
        // Two blanks in a row enclose an empty field, which counts as 0: "10  20" gives 10, 0, 20,
        // 0.
        values[i] = pos < end ? TextToLong(text.data() + pos, end - pos) : 0;
        // Steps over the blank; at the end of the text pos stays there, and the fields left come
        // out as 0.
        pos = end < text.size() ? end + 1 : text.size();
    }
    return 1;
}
