#include "core/context_table.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// Handles are spaced values well above any small integer a caller might
// pass by mistake, never null and never reused while the process lives
// (2^27 opens on a 32-bit system before they wrap).
constexpr std::uintptr_t kHandleBase = 0x10000;
constexpr std::uintptr_t kHandleStep = 0x20;

}  // namespace

CContextTable::CContextTable() : m_lock(platform::CreateLock()) { m_open.reserve(kCapacity); }

CContextTable::~CContextTable() {
    CloseAll();
    platform::DestroyLock(m_lock);
}

HCTX CContextTable::NextHandle() {
    ++m_nSerial;
    return reinterpret_cast<HCTX>(kHandleBase + m_nSerial * kHandleStep);
}

ContextRef CContextTable::Open(const CProfilePolicy& policy, HWND owner,
                               const LOGCONTEXTA& record, bool enabled) {
    platform::LockGuard guard(m_lock);
    const bool oneAtATime = !policy.SeveralContexts();
    if (oneAtATime && m_current && m_current->m_bOpen) RemoveLocked(m_current);
    if (m_open.size() >= kCapacity) return nullptr;
    ContextRef context(new (std::nothrow) CContext(NextHandle(), policy));
    if (!context) return nullptr;
    context->m_record = record;
    context->m_owner = owner;
    context->m_bEnabled = enabled;
    m_open.insert(m_open.begin(), context);
    if (oneAtATime) m_current = context;
    return context;
}

void CContextTable::RemoveLocked(const ContextRef& context) {
    context->m_bOpen = false;
    m_open.erase(std::remove(m_open.begin(), m_open.end(), context), m_open.end());
}

bool CContextTable::Close(const ContextRef& context) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    if (!context->m_bOpen) return false;
    RemoveLocked(context);
    return true;
}

void CContextTable::CloseAll() {
    platform::LockGuard guard(m_lock);
    for (const ContextRef& context : m_open) context->m_bOpen = false;
    m_open.clear();
    m_current.reset();
}

ContextRef CContextTable::Find(HCTX handle) const {
    if (handle == nullptr) return nullptr;
    platform::LockGuard guard(m_lock);
    for (const ContextRef& context : m_open)
        if (context->Handle() == handle) return context;
    return nullptr;
}

ContextRef CContextTable::Current() const {
    platform::LockGuard guard(m_lock);
    return m_current;
}

bool CContextTable::View(const ContextRef& context, ContextView* view) const {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    view->handle = context->Handle();
    view->policy = &context->Policy();
    view->record = context->m_record;
    view->owner = context->m_owner;
    view->enabled = context->m_bEnabled;
    view->open = context->m_bOpen;
    view->status = context->m_bEnabled ? 0 : CXS_DISABLED;
    return true;
}

bool CContextTable::SetRecord(const ContextRef& context, const LOGCONTEXTA& record) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    if (!context->m_bOpen) return false;
    context->m_record = record;
    return true;
}

bool CContextTable::SetEnabled(const ContextRef& context, bool enabled) {
    if (!context) return false;
    platform::LockGuard guard(m_lock);
    const bool changed = context->m_bEnabled != enabled;
    context->m_bEnabled = enabled;
    return changed;
}

std::size_t CContextTable::OpenCount() const {
    platform::LockGuard guard(m_lock);
    return m_open.size();
}

bool CContextTable::AnyEnabled() const {
    platform::LockGuard guard(m_lock);
    return std::any_of(m_open.begin(), m_open.end(),
                       [](const ContextRef& c) { return c->m_bEnabled; });
}

std::vector<ContextRef> CContextTable::InOverlapOrder() const {
    platform::LockGuard guard(m_lock);
    return m_open;
}

ContextRef CContextTable::StrokeTarget() const {
    platform::LockGuard guard(m_lock);
    for (const ContextRef& context : m_open)
        if (context->m_bEnabled) return context;
    return nullptr;
}
