// Records the names the entry points trace, for the life of a scope.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/api_trace.h"

// One at a time: the observer is a plain function, so it writes to the
// recorder that is installed now.
class CApiTraceRecord {
public:
    CApiTraceRecord() {
        s_current.store(this);
        SetApiTraceObserver(&Record);
    }
    ~CApiTraceRecord() {
        SetApiTraceObserver(nullptr);
        s_current.store(nullptr);
    }
    CApiTraceRecord(const CApiTraceRecord&) = delete;
    CApiTraceRecord& operator=(const CApiTraceRecord&) = delete;

    const std::vector<std::string>& Names() const { return m_names; }
    void Clear() { m_names.clear(); }

private:
    static void Record(const char* name) {
        if (CApiTraceRecord* r = s_current.load()) r->m_names.emplace_back(name);
    }

    static inline std::atomic<CApiTraceRecord*> s_current{nullptr};
    std::vector<std::string> m_names;
};
