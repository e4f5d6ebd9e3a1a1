#include "core/line_list.h"

#include <atomic>


namespace {
CLineList* g_pQueue = nullptr;
platform::Lock g_queueLock = nullptr;
std::atomic<int> g_nQueueSize{kDefaultQueueSize};
std::atomic<bool> g_bQueueOverflow{false};
}  // namespace

CLineList& PacketQueue() { return *g_pQueue; }
platform::Lock QueueLock() { return g_queueLock; }

void CreatePacketQueue() {
    g_queueLock = platform::CreateLock();
    g_pQueue = new CLineList;
    g_nQueueSize.store(kDefaultQueueSize);
    g_bQueueOverflow.store(false);
}

void DestroyPacketQueue() {
    // The list frees its nodes only; the module flushes before this.
    delete g_pQueue;
    g_pQueue = nullptr;
    platform::DestroyLock(g_queueLock);
    g_queueLock = nullptr;
}

bool QueueAppend(CLine* point, bool bounded) {
    {
        platform::LockGuard guard(g_queueLock);
        if (!bounded || g_pQueue->GetCount() < g_nQueueSize.load()) {
            g_pQueue->AddTail(point);
            return true;
        }
    }
    delete point;
    g_bQueueOverflow.store(true);
    return false;
}

int QueueSize() { return g_nQueueSize.load(); }
void SetQueueSize(int n) { g_nQueueSize.store(n); }
bool TakeQueueOverflow() { return g_bQueueOverflow.exchange(false); }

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
