// A byte archive: little-endian 16- and 32-bit integers back to back, and
// objects written with their class information so that records of an older
// versionable schema still load. Reads past the end fail softly: they give 0
// and mark the archive failed (no exceptions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/object.h"

class CArchive {
public:
    enum Mode { load, store };

    // Storing archive: appends to its own buffer.
    CArchive();
    // Loading archive over bytes the caller keeps alive.
    CArchive(const std::uint8_t* data, std::size_t size);

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }

    // Schema of the object being loaded with its class information; answers
    // once, then "no schema" (0xFFFFFFFF), as when Serialize is called
    // directly.
    std::uint32_t GetObjectSchema();
    void SetObjectSchema(std::uint32_t schema) { m_objectSchema = schema; }

    void WriteU16(std::uint16_t v);
    void WriteU32(std::uint32_t v);
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();

    // Class tag 0xFFFF, schema (16 bits), name length (16 bits), name, then
    // the object's own data.
    void WriteObject(const CObject& obj);
    // The object, created through its class's factory, or null when the
    // record is damaged or names an unknown class or schema.
    CObject* ReadObject();

    bool Failed() const { return m_failed; }
    const std::vector<std::uint8_t>& Bytes() const { return m_out; }
    std::size_t Remaining() const { return m_size - m_pos; }

    static constexpr std::uint32_t kNoObjectSchema = 0xFFFFFFFFu;
    static constexpr std::uint16_t kNewClassTag = 0xFFFF;

private:
    bool Take(std::size_t n);

    Mode m_mode;
    std::vector<std::uint8_t> m_out;
    const std::uint8_t* m_in = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    bool m_failed = false;
    std::uint32_t m_objectSchema = kNoObjectSchema;
};
