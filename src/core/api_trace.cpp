#include "core/api_trace.h"

#include <atomic>

namespace {
std::atomic<ApiTraceObserver> g_observer{nullptr};
}

void ApiTrace(const char* name) {
    if (ApiTraceObserver obs = g_observer.load(std::memory_order_relaxed)) obs(name);
}

void SetApiTraceObserver(ApiTraceObserver observer) { g_observer.store(observer); }
