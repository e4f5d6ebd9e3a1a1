// The packet queue: CLine points, oldest at the head. The worker appends,
// application threads take points off the head and flush. One lock guards
// every list operation; it is held for that operation only.
#pragma once

#include "core/line.h"
#include "framework/object_list.h"
#include "platform/platform.h"

class CLineList : public CObList {
public:
    CLineList() : CObList(10) {}
};

// The one queue of the module and its lock (both live from load to unload).
CLineList& PacketQueue();
platform::Lock QueueLock();

// Appends under the lock; the queue owns the point from then on. A bounded
// queue holds at most QueueSize() points: a point that finds it full is
// deleted (false) and the overflow noted.
bool QueueAppend(CLine* point, bool bounded);

// The standard profile's queue bound (WTQueueSizeGet/Set); the classic
// queue is unbounded. Back to the default at every load.
inline constexpr int kDefaultQueueSize = 128;
inline constexpr int kMaxQueueSize = 4096;
int QueueSize();
void SetQueueSize(int n);  // 1 .. kMaxQueueSize, checked by the caller
// True once after points were dropped for a full queue.
bool TakeQueueOverflow();
// Takes the head point off the queue: under the lock, from reading the head
// to unlinking its node, it hands the point to use(const CLine&), deletes it
// and unlinks the node. false when the queue is empty. use must not take a
// lock or post a message.
template <class Use>
bool QueueConsumeHead(Use&& use) {
    platform::LockGuard guard(QueueLock());
    CLineList& queue = PacketQueue();
    if (queue.IsEmpty()) return false;
    CObject* head = queue.GetHead();
    if (head) use(static_cast<const CLine&>(*head));
    delete head;
    queue.RemoveHead();
    return true;
}
// Deletes every queued point and leaves the queue empty.
void FlushQueue();
// Number of queued points (under the lock).
int QueueCount();

// Created at module load, destroyed at unload.
void CreatePacketQueue();
void DestroyPacketQueue();
