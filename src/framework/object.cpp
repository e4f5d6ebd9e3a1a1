/*
 * Keeps a fixed table of class records, filled by constructing AFX_CLASSINIT objects and searched
 * by name when an archive has to create an object.
 */
#include "framework/object.h"

#include <cstring>

namespace {

constexpr int kMaxClasses = 16;
const CRuntimeClass* g_classes[kMaxClasses];
// Zero before any constructor runs, so static registrations may come in any order.
int g_classCount = 0;

}  // namespace

const CRuntimeClass CObject::classCObject = {"CObject", kNoSchema, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
    for (int i = 0; i < g_classCount; ++i)
        if (std::strcmp(g_classes[i]->m_lpszClassName, name) == 0) return g_classes[i];
    return nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(const CRuntimeClass* cls) {
    if (g_classCount < kMaxClasses) g_classes[g_classCount++] = cls;
}
