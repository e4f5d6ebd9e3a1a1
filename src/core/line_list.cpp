#include "core/line_list.h"

namespace {
CLineList* g_pQueue = nullptr;
platform::Lock g_queueLock = nullptr;
}  // namespace

CLineList& PacketQueue() { return *g_pQueue; }
platform::Lock QueueLock() { return g_queueLock; }

void CreatePacketQueue() {
    g_queueLock = platform::CreateLock();
    g_pQueue = new CLineList;
}

void DestroyPacketQueue() {
    // The list frees its nodes only; the module flushes before this.
    delete g_pQueue;
    g_pQueue = nullptr;
    platform::DestroyLock(g_queueLock);
    g_queueLock = nullptr;
}

void QueueAppend(CLine* point) {
    platform::LockGuard guard(g_queueLock);
    g_pQueue->AddTail(point);
}

void FlushQueue() {
    if (!g_pQueue) return;
    platform::LockGuard guard(g_queueLock);
    while (!g_pQueue->IsEmpty()) {
        delete g_pQueue->GetHead();
        g_pQueue->RemoveHead();
    }
}

int QueueCount() {
    platform::LockGuard guard(g_queueLock);
    return g_pQueue->GetCount();
}
