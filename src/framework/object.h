// The small stand-in for the class library the driver was written on: a
// serialisable object with a run-time class record.
#pragma once

#include <cstdint>

class CArchive;
class CObject;

// Schema flag that lets an archive written with an older schema load.
constexpr std::uint32_t VERSIONABLE_SCHEMA = 0x80000000u;
// Schema of a class that is not serialisable.
constexpr std::uint32_t kNoSchema = 0xFFFF;

struct CRuntimeClass {
    const char* m_lpszClassName;
    std::uint32_t m_wSchema;          // may carry VERSIONABLE_SCHEMA
    CObject* (*m_pfnCreateObject)();  // null: no dynamic creation
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    std::uint32_t Schema() const { return m_wSchema & ~VERSIONABLE_SCHEMA; }
    bool IsVersionable() const { return (m_wSchema & VERSIONABLE_SCHEMA) != 0; }
    // The serialisable classes known by name, for loading objects.
    static const CRuntimeClass* FromName(const char* name);
};

// Enters a serialisable class in the name table for the life of the module.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(const CRuntimeClass* cls);
};

class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}
    virtual void Dump() const {}

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
};
