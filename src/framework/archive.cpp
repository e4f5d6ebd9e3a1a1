/*
 * Turns integers and whole objects into bytes and back, with one mode fixed at construction.
 * Storing appends to the archive's own buffer, while loading moves a position through the caller's
 * bytes, and each read passes through one bounds check whose failure sticks. Objects are built on
 * top of this: the class record supplies the name and schema on the way out, and the name finds
 * the factory on the way in.
 */
#include "framework/archive.h"

#include <cstring>

CArchive::CArchive() : m_mode(store) {}

// Null data counts as zero bytes, so the first read fails instead of touching the pointer.
CArchive::CArchive(const std::uint8_t* data, std::size_t size)
    : m_mode(load), m_in(data), m_size(data ? size : 0) {}

std::uint32_t CArchive::GetObjectSchema() {
    std::uint32_t s = m_objectSchema;
    m_objectSchema = kNoObjectSchema;
    return s;
}

void CArchive::WriteU16(std::uint16_t v) {
    m_out.push_back(static_cast<std::uint8_t>(v));
    m_out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void CArchive::WriteU32(std::uint32_t v) {
    // The low half goes first: 0x12345678 is stored as 78 56 34 12.
    WriteU16(static_cast<std::uint16_t>(v));
    WriteU16(static_cast<std::uint16_t>(v >> 16));
}

bool CArchive::Take(std::size_t n) {
    // The position never passes the size, so this subtraction cannot wrap, whereas adding n to the
    // position could.
    if (m_failed || m_size - m_pos < n) {
        m_failed = true;
        return false;
    }
    return true;
}

std::uint16_t CArchive::ReadU16() {
    if (!IsLoading() || !Take(2)) return 0;
    std::uint16_t v = static_cast<std::uint16_t>(m_in[m_pos] | (m_in[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

std::uint32_t CArchive::ReadU32() {
    // All four bytes or none: a short read gives 0, not half a value.
    if (!IsLoading() || !Take(4)) return 0;
    std::uint32_t lo = ReadU16();
    std::uint32_t hi = ReadU16();
    return lo | (hi << 16);
}

void CArchive::WriteObject(const CObject& obj) {
    const CRuntimeClass* cls = obj.GetRuntimeClass();
    const std::size_t len = std::strlen(cls->m_lpszClassName);
    WriteU16(kNewClassTag);
    WriteU16(static_cast<std::uint16_t>(cls->Schema()));
    WriteU16(static_cast<std::uint16_t>(len));
    m_out.insert(m_out.end(), cls->m_lpszClassName, cls->m_lpszClassName + len);
    // Storing writes the class's current schema.
    m_objectSchema = cls->Schema();
    const_cast<CObject&>(obj).Serialize(*this);
    m_objectSchema = kNoObjectSchema;
}

CObject* CArchive::ReadObject() {
    // A wrong tag gives null without marking the archive failed, so callers must test the result
    // and not only Failed().
    if (ReadU16() != kNewClassTag) return nullptr;
    const std::uint16_t schema = ReadU16();
    const std::uint16_t len = ReadU16();
    if (m_failed || !Take(len)) return nullptr;
    char name[64];
    // The longest accepted name is 63 bytes, which leaves room for the terminator.
    if (len >= sizeof name) return nullptr;
    std::memcpy(name, m_in + m_pos, len);
    name[len] = '\0';
    m_pos += len;

    const CRuntimeClass* cls = CRuntimeClass::FromName(name);
    if (!cls || !cls->m_pfnCreateObject) return nullptr;
    // An older schema loads only into a versionable class; a newer never.
    if (schema != cls->Schema() && !(cls->IsVersionable() && schema < cls->Schema()))
        return nullptr;

    CObject* obj = cls->CreateObject();
    m_objectSchema = schema;
    obj->Serialize(*this);
    // Cleared here in case Serialize never asked for the schema; a later direct call would
    // otherwise take it for its own.
    m_objectSchema = kNoObjectSchema;
    // A read that ran short inside Serialize leaves the object half filled, so it is not handed
    // out.
    if (m_failed) {
        delete obj;
        return nullptr;
    }
    return obj;
}
