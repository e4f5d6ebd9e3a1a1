#include "core/context_records.h"

#include <atomic>
#include <new>

#include "core/driver_state.h"

namespace {

// The record comes first, so its address is the record's address.
struct CContextRecord {
    LOGCONTEXTA context;
    CContextRecord* pNext;
};

// Pushed without a lock: the entry points take none of their own.
std::atomic<CContextRecord*> g_pRecords{nullptr};
std::atomic<bool> g_bContextOpen{false};

}  // namespace

LOGCONTEXTA* NewContextRecord() {
    auto* record = new (std::nothrow) CContextRecord{};
    if (record == nullptr) return nullptr;
    record->pNext = g_pRecords.load();
    while (!g_pRecords.compare_exchange_weak(record->pNext, record)) {
    }
    return &record->context;
}

void ReleaseContextRecords() {
    g_bContextOpen.store(false);
    OpenContext.store(nullptr);
    CContextRecord* record = g_pRecords.exchange(nullptr);
    while (record != nullptr) {
        CContextRecord* next = record->pNext;
        delete record;
        record = next;
    }
}

void MarkContextOpen() { g_bContextOpen.store(true); }

bool TakeContextOpen() { return g_bContextOpen.exchange(false); }
