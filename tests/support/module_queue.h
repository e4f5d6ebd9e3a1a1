// "The queue" as the tests name it. With a driver loaded (or installed), the
// packet queue of the context the one-at-a-time calls act on, else of the
// top open context; with none open, or no driver, a queue of the tests'
// own that CreatePacketQueue makes (unbounded), so that the queue's own
// tests need no driver.
#pragma once

#include <memory>

#include "core/driver.h"
#include "core/line_list.h"

namespace testqueue {
inline std::unique_ptr<CPacketQueue>& Own() {
    static std::unique_ptr<CPacketQueue> queue;
    return queue;
}
inline bool Unbounded() { return false; }
}  // namespace testqueue

inline CPacketQueue* PacketQueueIfBuilt() {
    if (CDriver* driver = LoadedDriver()) {
        CContextTable& table = driver->Contexts();
        ContextRef context = table.Current();
        if (!context) {
            const std::vector<ContextRef> open = table.InOverlapOrder();
            if (!open.empty()) context = open.front();
        }
        // The context lives on in the table (or as the current one) after
        // this reference goes.
        if (context) return &context->Queue();
    }
    return testqueue::Own().get();
}
inline CPacketQueue& PacketQueue() { return *PacketQueueIfBuilt(); }
inline void CreatePacketQueue() {
    testqueue::Own() = std::make_unique<CPacketQueue>(&testqueue::Unbounded);
}
inline void DestroyPacketQueue() { testqueue::Own().reset(); }
inline void FlushQueue() {
    if (CPacketQueue* q = PacketQueueIfBuilt()) q->Flush();
}
inline int QueueCount() {
    CPacketQueue* q = PacketQueueIfBuilt();
    return q ? q->Count() : 0;
}
