// The packet queue: flushing, ownership of the points, and the worker
// appending while application threads take points off and flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/line_list.h"
#include "support/module_queue.h"
#include "unit/core/counted_line.h"

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreatePacketQueue();
        CCountedLine::s_deleted = 0;
    }
    void TearDown() override {
        FlushQueue();
        DestroyPacketQueue();
    }
};

TEST_F(QueueTest, FlushingAnEmptyQueueDeletesNothing) {
    FlushQueue();
    EXPECT_EQ(PacketQueue().Count(), 0);
    EXPECT_EQ(CCountedLine::s_deleted, 0);
}

TEST_F(QueueTest, FlushDeletesEveryQueuedPoint) {
    // Across the node blocks of ten.
    for (int n : {1, 9, 10, 11, 35}) {
        CCountedLine::s_deleted = 0;
        for (int i = 0; i < n; ++i) PacketQueue().Append(new CCountedLine(i, -i));
        EXPECT_EQ(PacketQueue().Count(), n);
        FlushQueue();
        EXPECT_EQ(PacketQueue().Count(), 0) << n;
        EXPECT_EQ(CCountedLine::s_deleted, n) << n;
    }
}

TEST_F(QueueTest, HeadRemovalIsOldestFirstAndDeletesThePoint) {
    for (int i = 0; i < 25; ++i) PacketQueue().Append(new CCountedLine(i, 100 + i));
    for (int i = 0; i < 25; ++i) {
        int x = -1, y = -1;
        ASSERT_TRUE(PacketQueue().ConsumeHead([&](const CLine& p) {
            x = p.m_x;
            y = p.m_y;
        }));
        EXPECT_EQ(x, i);
        EXPECT_EQ(y, 100 + i);
        EXPECT_EQ(CCountedLine::s_deleted, i + 1);
    }
    bool called = false;
    EXPECT_FALSE(PacketQueue().ConsumeHead([&](const CLine&) { called = true; }));
    EXPECT_FALSE(called);
    // The nodes are reused: the queue works as before.
    PacketQueue().Append(new CCountedLine(7, 7));
    EXPECT_EQ(PacketQueue().Count(), 1);
}

TEST_F(QueueTest, DestroyingTheListFreesItsNodesButNotThePoints) {
    CCountedLine kept(1, 1);
    CLineList queueList;
    queueList.AddTail(&kept);  // not owned: the list must leave it alone
    queueList.RemoveAll();
    EXPECT_EQ(CCountedLine::s_deleted, 0);
    CObList list;
    for (int i = 0; i < 23; ++i) list.AddTail(&kept);
    EXPECT_EQ(list.GetCount(), 23);
    EXPECT_EQ(list.GetHead(), &kept);
    // list goes out of scope with 23 nodes in it: nodes freed, point untouched.
}

// Producers stand for the worker, consumers and the flusher for application
// threads. Every point is deleted exactly once, none is taken twice, and each
// producer's points leave in the order in which it appended them.
void RunConcurrent(bool withFlusher) {
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 4000;
    constexpr int kConsumers = 3;
    constexpr int kTotal = kProducers * kPerProducer;

    struct Taken {
        int producer, seq, order;
    };
    std::vector<std::vector<Taken>> taken(kConsumers);
    int order = 0;  // plain int: written only under the queue's lock
    std::atomic<int> producersDone{0};

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([p, &producersDone] {
            for (int s = 0; s < kPerProducer; ++s) {
                auto* point = new CCountedLine(p, s);
                point->m_aux1 = p;
                point->m_aux2 = s;
                PacketQueue().Append(point);
            }
            producersDone.fetch_add(1);
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([c, &taken, &order, &producersDone] {
            for (;;) {
                const bool done = producersDone.load() == kProducers;
                const bool got = PacketQueue().ConsumeHead([&](const CLine& pt) {
                    taken[c].push_back({pt.m_aux1, pt.m_aux2, order++});
                });
                if (!got && done) return;
                if (!got) std::this_thread::yield();
            }
        });
    if (withFlusher)
        threads.emplace_back([&producersDone] {
            while (producersDone.load() != kProducers) {
                FlushQueue();
                std::this_thread::yield();
            }
        });
    for (auto& t : threads) t.join();
    FlushQueue();

    EXPECT_EQ(CCountedLine::s_deleted, kTotal);
    EXPECT_EQ(PacketQueue().Count(), 0);
    std::vector<int> seen(kTotal, 0);
    std::vector<std::vector<std::pair<int, int>>> byProducer(kProducers);  // (order, seq)
    int takenCount = 0;
    for (const auto& list : taken) {
        for (const Taken& t : list) {
            ASSERT_GE(t.producer, 0);
            ASSERT_LT(t.producer, kProducers);
            ++seen[t.producer * kPerProducer + t.seq];
            byProducer[t.producer].push_back({t.order, t.seq});
            ++takenCount;
        }
    }
    for (int i = 0; i < kTotal; ++i) ASSERT_LE(seen[i], 1) << "point " << i << " taken twice";
    if (!withFlusher) {
        EXPECT_EQ(takenCount, kTotal);  // nothing lost
    }
    for (auto& list : byProducer) {
        std::sort(list.begin(), list.end());
        for (std::size_t i = 1; i < list.size(); ++i)
            ASSERT_LT(list[i - 1].second, list[i].second) << "out of order";
    }
}

TEST_F(QueueTest, ConcurrentAppendAndRemovalLoseAndDuplicateNothing) { RunConcurrent(false); }

TEST_F(QueueTest, ConcurrentFlushesDeleteEachPointOnce) { RunConcurrent(true); }

}  // namespace
